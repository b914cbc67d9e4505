// The screen read out. The rows, as a reader's view of them (the program's ScreenText), stay
// in the page to read at will; once the program waits for a key (a fade is over), the live
// region says what a listener needs: a new screen's words, what can be done first; the field
// the cursor moved to, by its own label; and of a key, only what the screen reader's own
// echo cannot know: that the program refused it, that the field is full, how much of a
// paste did not fit, the character Backspace took back.
import { ROWS } from './page-interface.js';
import { $, call, decoder } from './page-common.js';

const screenText = $('screen-text');
const announcer = $('announce');
const rows = [];
for (let i = 0; i < ROWS; i++) rows.push(screenText.appendChild(document.createElement('div')));

function output(m, bytes) {
  const out = m._zyph_output();
  return decoder.decode(m.HEAPU8.slice(out, out + bytes));
}

// What the visitor last did, for the echo: { kind: 'character' | 'backspace' | 'paste' |
// 'other', count }.
export function typed(inst, kind, count = 1) {
  inst.lastInput = { kind, count };
}

export function settled(inst) {
  const now = call(inst, m => {
    const text = output(m, m._zyph_screen_text());
    const at = m._zyph_cursor();
    const visible = at >= 0;
    const field = visible ? output(m, m._zyph_field()).split('\n') : null;
    return { rows: text.split('\n'), visible, field: field && field[0] ? field : null,
             words: () => output(m, m._zyph_screen_words()) };
  });
  if (!now) return;
  now.rows.forEach((text, i) => { if (rows[i].textContent !== text) rows[i].textContent = text; });
  const before = inst.heard;
  const input = inst.lastInput || { kind: 'other', count: 0 };
  inst.lastInput = null;
  inst.heard = { rows: now.rows, field: now.field };
  const fieldRow = (field) => field && Number(field[2]);
  const changedElsewhere = !before || now.rows.some((text, i) => text !== before.rows[i] &&
    !(now.field && i === fieldRow(now.field) && before.field && fieldRow(before.field) === i));
  if (changedElsewhere) return announce(now.words());
  if (!now.field) return undefined;
  const [label, value] = now.field;
  if (!before.field || before.field[0] !== label || before.field[2] !== now.field[2]) {
    return announce(fieldWords(label, value));
  }
  const was = before.field[1];
  if (input.kind === 'backspace') {
    if (value.length < was.length && was.startsWith(value)) return announce('deleted ' + (was.slice(value.length) || 'space'));
    return announce('nothing to delete');
  }
  if (input.kind === 'character' && value === was) {
    return announce(value ? 'field full' : 'key not taken');
  }
  if (input.kind === 'paste') {
    const took = [...value].length - [...was].length;
    if (took < input.count) return announce('pasted ' + took + ', ' + (input.count - took) + ' did not fit: field full');
  }
  return undefined;
}

function fieldWords(label, value) {
  return value ? label + ': ' + value : label + ', empty';
}

function announce(text) {
  if (!text) return;
  // Set anew, so the same words said twice are said twice.
  announcer.textContent = '';
  announcer.textContent = text;
}
