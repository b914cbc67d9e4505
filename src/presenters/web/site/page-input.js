// The keyboard: key events translated by the program (WebKeys), text from a soft keyboard,
// dictation, an input method or a paste typed as keys, and the PC's keys under the screen
// for touch. Keys and text wait, in the order they were typed, until the program has room.
import { NOT_OURS, BREAK, SHIFT_BIT, CTRL_BIT, ALT_BIT, META_BIT, FIRST_PIECE, LAST_PIECE, ENTER_WORD,
         NAME_BYTES, PAGE_KEY } from './page-interface.js';
import { $, keys, call, encoder } from './page-common.js';
import { typed } from './page-reader.js';

// Oldest at `head`, so that hundreds of thousands of keys pass through without copying the
// rest each time.
export class Pending {
  constructor() { this.items = []; this.head = 0; }
  get length() { return this.items.length - this.head; }
  push(item) { this.items.push(item); }
  first() { return this.items[this.head]; }
  shift() {
    this.items[this.head++] = undefined;
    if (this.head > 1024 && this.head * 2 > this.items.length) {
      this.items = this.items.slice(this.head);
      this.head = 0;
    }
  }
}

function typeWord(inst, word) {
  inst.pending.push({ word });
  inst.typed = true;
  feed(inst);
}
function typeText(inst, text) {
  if (!text) return;
  inst.pending.push({ text: encoder.encode(text), at: 0 });
  inst.typed = true;
  feed(inst);
}
// Whether keys wait for the program, shown on the screen's box while a long paste goes in.
function showWaiting(inst) {
  const waiting = inst.pending.length > 0;
  if (keys.hasAttribute('data-typing') !== waiting) keys.toggleAttribute('data-typing', waiting);
}
export function feed(inst) {
  call(inst, m => {
    while (inst.pending.length) {
      const item = inst.pending.first();
      if (item.text === undefined) {
        if (!m._zyph_type_word(item.word)) break;
        inst.pending.shift();
        continue;
      }
      if (m._zyph_room() <= 0) break;
      const end = Math.min(item.text.length, item.at + m._zyph_input_size());
      m.HEAPU8.set(item.text.subarray(item.at, end), m._zyph_input());
      const took = m._zyph_type_text(end - item.at, (item.at === 0 ? FIRST_PIECE : 0) |
                                                    (end === item.text.length ? LAST_PIECE : 0));
      if (took === 0) break;
      item.at += took;
      if (item.at >= item.text.length) inst.pending.shift();
    }
  });
  showWaiting(inst);
}
// The key word for a key event, or NOT_OURS, BREAK or a key the PC swallows.
function translate(inst, key, code, modifiers) {
  const result = call(inst, m => {
    const at = m._zyph_input();
    const keyBytes = encoder.encodeInto(key, m.HEAPU8.subarray(at, at + NAME_BYTES)).written;
    const codeBytes = encoder.encodeInto(code, m.HEAPU8.subarray(at + keyBytes, at + 2 * NAME_BYTES)).written;
    return m._zyph_key(keyBytes, codeBytes, modifiers);
  });
  return result === undefined ? NOT_OURS : result;
}
function pressKey(inst, key, code, modifiers) {
  const word = translate(inst, key, code, modifiers);
  if (word === NOT_OURS) return false;
  typed(inst, key === 'Backspace' ? 'backspace' : [...key].length === 1 ? 'character' : 'other');
  if (word === BREAK) pressBreak(inst);
  else if (word >= 0) typeWord(inst, word);
  return true;
}
// Ctrl+Break throws away what was typed before it, as the PC's own queue does.
export function pressBreak(inst) {
  inst.pending = new Pending();
  showWaiting(inst);
  call(inst, m => m._zyph_press_break());
}

function modifierBits(e) {
  return (e.shiftKey ? SHIFT_BIT : 0) | (e.ctrlKey ? CTRL_BIT : 0) | (e.altKey ? ALT_BIT : 0) | (e.metaKey ? META_BIT : 0);
}

// `live()` gives the run that takes keys now, or null.
export function listen(live) {
  keys.addEventListener('keydown', e => {
    // A soft keyboard's or an IME's key, or one the keyboard map lacks (a remote desktop's,
    // an on-screen keyboard's): its text comes as input. The page's own key is the page's.
    if (e.isComposing || e.keyCode === 229 || e.key === PAGE_KEY) return;
    if (e.key === '\u0000' || e.key === 'Unidentified' || e.key === '') return;
    const inst = live();
    if (!inst) return;
    if (pressKey(inst, e.key, e.code, modifierBits(e))) e.preventDefault();
  });
  // Text from a soft keyboard, dictation or an IME; the keyboard's own keys never get here,
  // as their key events were taken.
  keys.addEventListener('beforeinput', e => {
    const inst = live();
    if (!inst) return;
    switch (e.inputType) {
    case 'insertText': case 'insertReplacementText': {
      e.preventDefault();
      const text = e.data || (e.dataTransfer && e.dataTransfer.getData('text/plain'));
      typed(inst, text && [...text].length === 1 ? 'character' : 'paste', text ? [...text].length : 0);
      typeText(inst, text);
      break;
    }
    case 'insertLineBreak': case 'insertParagraph':
      e.preventDefault();
      typed(inst, 'other');
      typeWord(inst, ENTER_WORD);
      break;
    case 'deleteContentBackward':
      e.preventDefault();
      pressKey(inst, 'Backspace', 'Backspace', 0);
      break;
    default:
      break;
    }
  });
  keys.addEventListener('compositionstart', () => { const inst = live(); if (inst) inst.composed = ''; });
  keys.addEventListener('compositionend', e => {
    const inst = live();
    if (inst) compose(inst, e.data || '');
    if (inst) inst.composed = '';
    keys.value = '';
  });
  // Nothing stays in the box: what was typed is the program's.
  keys.addEventListener('input', e => {
    const inst = live();
    if (e.isComposing) {
      if (inst && e.inputType === 'insertCompositionText') compose(inst, e.data || '');
      return;
    }
    keys.value = '';
  });
  keys.addEventListener('paste', e => {
    e.preventDefault();
    const inst = live();
    if (!inst) return;
    const text = e.clipboardData.getData('text/plain');
    typed(inst, /[\r\n]/.test(text) ? 'other' : 'paste', [...text].length);
    typeText(inst, text);
  });

  // The PC's keys under the screen, for touch: pressed without taking the focus from the box,
  // so the soft keyboard stays up.
  const pad = $('pad');
  pad.addEventListener('pointerdown', e => { if (e.target.closest('button')) e.preventDefault(); });
  pad.addEventListener('click', e => {
    const button = e.target.closest('button');
    const inst = live();
    if (!button || !inst) return;
    if (button.dataset.key === 'Break') pressBreak(inst);
    else pressKey(inst, button.dataset.key, button.dataset.key, 0);
  });
}

// An input method's word is typed as it grows, as a phone's keyboard shows it underlined
// letter by letter and finishes it only at a space or Enter: the prompt's Y must not wait for
// that. Where the method rewrites what it showed, what was typed of the old text is taken
// back with Backspace and the new typed.
function compose(inst, text) {
  const before = [...inst.composed], after = [...text];
  let same = 0;
  while (same < before.length && same < after.length && before[same] === after[same]) same++;
  for (const ch of before.slice(same).reverse()) if (typable(inst, ch)) pressKey(inst, 'Backspace', 'Backspace', 0);
  typeText(inst, after.slice(same).join(''));
  inst.composed = text;
}
// Whether the PC has a key for a character (code page 437 has it), so typing it typed one.
function typable(inst, ch) {
  return ch === '\n' || ch === '\r' || translate(inst, ch, '', 0) >= 0;
}
