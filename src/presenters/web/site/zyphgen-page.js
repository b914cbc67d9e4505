// The page around the program: it draws the pictures the program's backend renders, hands
// it the keyboard (a phone's soft keyboard and the PC keys under the screen included), reads
// the screen out to screen readers, makes its sound, offers the answer files as downloads
// and keeps them for the next visit, and shows how the run ended or why it could not start.
// One run at a time; "Run again" starts a fresh program in a fresh file system.
'use strict';

const zyphgenPage = (() => {
  // The module file's DOS name is the CP437 bytes FFh 2Eh FFh; the file system names it in
  // Unicode, where FFh is the no-break space.
  const MODULE_NAME = '\u00A0.\u00A0';
  const WIDTH = 720, HEIGHT = 400, COLUMNS = 80;
  // What zyph_key gives for keys without a word of their own.
  const NOT_OURS = -1, BREAK = -3;
  // The longest of a key's names handed over (a piece of pasted text fills the program's
  // whole input block).
  const NAME_BYTES = 256;
  const STORE = 'zyphgen-answer-files';

  const $ = id => document.getElementById(id);
  const canvas = $('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(WIDTH, HEIGHT);
  const keys = $('keys');
  const cursor = $('cursor');
  const statusLine = $('status');
  const again = $('again');
  const choose = $('choose');
  const moduleFile = $('module-file');
  const fileList = $('files');
  const screenText = $('screen-text');
  const announcer = $('announce');
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();

  // What tests and benchmarks read: how the run ended, the sound, the first picture.
  const page = {
    exitCode: null, failure: null, audio: null, audioContexts: 0, loudestSample: 0, frames: 0,
    firstPictureAt: null, demoModuleReady: false, start, files: new Map(), announcements: 0,
    onSleepEnded: null, module: () => (run ? run.module : null), pending: () => (run ? run.pending.length : 0),
  };

  // A turn of the event loop that no timer clamps: the waits' short tails run on it.
  const channel = new MessageChannel();
  const yields = [];
  channel.port1.onmessage = () => { const step = yields.shift(); if (step) step(); };
  const yieldOnce = step => { yields.push(step); channel.port2.postMessage(0); };

  const rows = [];
  for (let i = 0; i < 25; i++) rows.push(screenText.appendChild(document.createElement('div')));

  // Why the page cannot run here, said before anything is tried.
  function cannotStart() {
    if (typeof WebAssembly !== 'object') return 'This browser has no WebAssembly, which zyphgen needs.';
    if (typeof createZyphgen !== 'function') {
      if (location.protocol === 'file:' && !embeddedDemo()) return fromDisk();
      return 'zyphgen.js, the program, did not load. Check that it is beside this page on the server.';
    }
    if (location.protocol === 'file:' && !embeddedDemo()) return fromDisk();
    return null;
  }
  function fromDisk() {
    return 'Opened from disk, this page cannot load its program (a browser does not let a page ' +
      'on file:// fetch zyphgen.wasm). Open zyphgen.html, the page made to be kept, or serve ' +
      'this folder from a web server.';
  }
  // A policy that refuses WebAssembly fails the start with a CompileError that names no
  // cause; the violation report does.
  let refusedBy = null;
  document.addEventListener('securitypolicyviolation', e => { refusedBy = e.effectiveDirective || e.violatedDirective; });

  // The single-file page carries the demo module inside; the site fetches it beside the
  // program, before the program starts. A page without it runs all the same, and Y then
  // finds no module.
  function embeddedDemo() { return $('demo-module'); }
  let demoModule = null;
  let demoFetched = false;
  const demoWaiters = [];
  let droppedModule = null;
  let run = null;
  function demoReady(bytes) {
    demoModule = bytes;
    demoFetched = true;
    page.demoModuleReady = demoModule !== null;
    demoWaiters.splice(0).forEach(done => done());
  }
  if (embeddedDemo()) {
    const text = atob(embeddedDemo().textContent.trim());
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    demoReady(bytes);
  } else if (location.protocol !== 'file:') {
    fetch('demo.mod').then(r => (r.ok ? r.arrayBuffer() : null))
      .then(b => demoReady(b ? new Uint8Array(b) : null), () => demoReady(null));
  } else {
    demoReady(null);
  }

  // The folder DOS's current directory stands for.
  const FOLDER = '/zyphgen';

  function putModule(m, bytes) {
    if (bytes) m.FS.writeFile(FOLDER + '/' + MODULE_NAME, bytes);
  }

  function makeFolder(inst) {
    const m = inst.module;
    m.FS.mkdir(FOLDER);
    m.FS.chdir(FOLDER);
    inst.folderMade = true;
    if (droppedModule || demoFetched) {
      putModule(m, droppedModule || demoModule);
      return;
    }
    m.addRunDependency('demo-module');
    demoWaiters.push(() => {
      putModule(m, droppedModule || demoModule);
      m.removeRunDependency('demo-module');
    });
  }

  // Every call into the program goes through here: a trap or an abort ends the run with
  // words on the page, never a frozen screen.
  function call(inst, work) {
    if (inst.ended) return undefined;
    try {
      return work(inst.module);
    } catch (e) {
      died(inst, e);
      return undefined;
    }
  }

  function drawNow(inst) {
    call(inst, m => {
      const blinkIn = m._zyph_draw_frame(performance.now() / 1000);
      const at = m._zyph_picture();
      for (let i = 0, n = m._zyph_changed_areas(); i < n; i++) {
        const area = m._zyph_changed_area(i) >> 2;
        const [x, y, w, h] = m.HEAP32.subarray(area, area + 4);
        // The area's lines into the canvas's copy, and only the area onto the canvas.
        const from = y * WIDTH * 4, to = (y + h) * WIDTH * 4;
        image.data.set(m.HEAPU8.subarray(at + from, at + to), from);
        context.putImageData(image, 0, 0, x, y, w, h);
      }
      showCursor(m);
      page.frames++;
      if (page.firstPictureAt === null) page.firstPictureAt = performance.now();
      clearTimeout(inst.blinkTimer);
      inst.blinkTimer = 0;
      if (blinkIn >= 0 && !inst.ended) inst.blinkTimer = setTimeout(() => askForFrame(inst), blinkIn);
    });
  }

  // The cursor's element takes the place and colour the program gives for this frame; a
  // blink only shows or hides it. Its place is kept in dots of the picture, as shares of the
  // canvas, so it scales with it.
  let cursorShown = '';
  function showCursor(m) {
    const at = m._zyph_cursor_mark() >> 2;
    const mark = at ? [...m.HEAP32.subarray(at, at + 5)] : null;
    cursor.hidden = !mark;
    if (!mark) return;
    const key = mark.join();
    if (key === cursorShown) return;
    cursorShown = key;
    const [x, y, w, h, rgb] = mark;
    const style = cursor.style;
    style.left = (100 * x / WIDTH) + '%';
    style.top = (100 * y / HEIGHT) + '%';
    style.width = (100 * w / WIDTH) + '%';
    style.height = (100 * h / HEIGHT) + '%';
    style.backgroundColor = '#' + rgb.toString(16).padStart(6, '0');
  }

  function askForFrame(inst) {
    if (inst.framePending || inst.ended) return;
    inst.framePending = true;
    requestAnimationFrame(() => {
      inst.framePending = false;
      if (run === inst && !inst.ended) drawNow(inst);
    });
  }

  // Keys and text wait here, in the order they were typed, until the program has room for
  // them: a long paste goes in as the program takes it, piece by piece. Oldest at `head`, so
  // that hundreds of thousands of keys pass through without copying the rest each time.
  class Pending {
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
  function feed(inst) {
    call(inst, m => {
      while (inst.pending.length) {
        const item = inst.pending.first();
        if (item.text === undefined) {
          if (!m._zyph_type_word(item.word)) return;
          inst.pending.shift();
          continue;
        }
        if (m._zyph_room() <= 0) return;
        const end = Math.min(item.text.length, item.at + m._zyph_input_size());
        m.HEAPU8.set(item.text.subarray(item.at, end), m._zyph_input());
        const took = m._zyph_type_text(end - item.at, (item.at === 0 ? 1 : 0) | (end === item.text.length ? 2 : 0));
        if (took === 0) return;
        item.at += took;
        if (item.at >= item.text.length) inst.pending.shift();
      }
    });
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
    if (word === BREAK) pressBreak(inst);
    else if (word >= 0) typeWord(inst, word);
    return true;
  }
  // Ctrl+Break throws away what was typed before it, here as in the PC's own queue.
  function pressBreak(inst) {
    inst.pending = new Pending();
    call(inst, m => m._zyph_press_break());
  }

  // The screen read out: the rows as text in the page, and, once the program waits for a
  // key (the screen has settled: a fade is over), what changed: a new screen whole, a move
  // to another row that row, a typed character itself.
  function settled(inst) {
    const now = call(inst, m => {
      const n = m._zyph_screen_text();
      const out = m._zyph_output();
      return { rows: decoder.decode(m.HEAPU8.slice(out, out + n)).split('\n'), cursor: m._zyph_cursor() };
    });
    if (!now) return;
    now.rows.forEach((text, i) => { if (rows[i].textContent !== text) rows[i].textContent = text; });
    const visible = now.cursor >= 0;
    const row = Math.floor((visible ? now.cursor : -1 - now.cursor) / COLUMNS);
    const before = inst.heard;
    inst.heard = { rows: now.rows, row };
    if (!before) return announce(screenWords(now.rows, visible ? row : -1));
    const changed = now.rows.map((text, i) => text !== before.rows[i]);
    if (changed.some((c, i) => c && i !== row)) return announce(screenWords(now.rows, visible ? row : -1));
    if (!visible) return undefined;
    if (row !== before.row) return announce(now.rows[row] || 'blank line');
    if (changed[row]) return announce(echoed(before.rows[row], now.rows[row]));
    return undefined;
  }
  function screenWords(all, row) {
    const text = all.filter(Boolean).join('\n');
    return row >= 0 && all[row] ? text + '\n\n' + all[row] : text;
  }
  // What a keystroke changed in a row: what was written, or what was taken back.
  function echoed(before, after) {
    let head = 0;
    while (head < before.length && head < after.length && before[head] === after[head]) head++;
    let tail = 0;
    while (tail < before.length - head && tail < after.length - head &&
           before[before.length - 1 - tail] === after[after.length - 1 - tail]) tail++;
    const added = after.slice(head, after.length - tail).trim();
    return added || before.slice(head, before.length - tail).trim() || 'space';
  }
  function announce(text) {
    if (!text) return;
    // Set anew, so the same words said twice are said twice.
    announcer.textContent = '';
    announcer.textContent = text;
    page.announcements++;
  }
  function say(text) {
    statusLine.textContent = text;
  }

  // Each answer file, once it is closed, as a link with its name and its bytes.
  function offerFiles(inst) {
    call(inst, m => {
      const FS = m.FS;
      for (const name of FS.readdir(FOLDER)) {
        if (name === '.' || name === '..' || name === MODULE_NAME) continue;
        const path = FOLDER + '/' + name;
        let node;
        try { node = FS.lookupPath(path).node; } catch (e) { continue; }
        if (!FS.isFile(node.mode)) continue;
        if (FS.streams.some(s => s && s.node === node)) continue;  // still being written
        const bytes = FS.readFile(path);
        const known = page.files.get(name);
        if (known && !known.lastRun && sameBytes(known.bytes, bytes)) continue;
        if (!inst.offered) forgetLastRun();
        inst.offered = true;
        offer(name, bytes, false);
        say(name + ' is ready to download.');
        keep();
      }
    });
  }
  function sameBytes(a, b) {
    return a.length === b.length && a.every((v, i) => v === b[i]);
  }

  function offer(name, bytes, lastRun) {
    const known = page.files.get(name);
    if (known) URL.revokeObjectURL(known.link.href);
    const link = known ? known.link : document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name;
    link.textContent = lastRun ? name + ' (last run)' : name;
    link.classList.toggle('last-run', lastRun);
    if (!known) fileList.appendChild(link);
    page.files.set(name, { link, bytes, lastRun, downloaded: false });
  }
  fileList.addEventListener('click', e => {
    const known = e.target.closest('a') && page.files.get(e.target.closest('a').download);
    if (known) known.downloaded = true;
  });

  // The last run's files, kept by the browser until a new run writes its own.
  function keep() {
    const files = [...page.files].filter(([, f]) => !f.lastRun)
      .map(([name, f]) => [name, btoa(String.fromCharCode(...f.bytes))]);
    try { localStorage.setItem(STORE, JSON.stringify(files)); } catch (e) { /* storage off or full */ }
  }
  function forgetLastRun() {
    for (const [name, f] of [...page.files]) {
      if (!f.lastRun) continue;
      URL.revokeObjectURL(f.link.href);
      f.link.remove();
      page.files.delete(name);
    }
  }
  function offerLastRun() {
    let files = [];
    try { files = JSON.parse(localStorage.getItem(STORE) || '[]'); } catch (e) { return; }
    if (!Array.isArray(files)) return;
    for (const [name, data] of files) {
      if (typeof name !== 'string' || typeof data !== 'string') continue;
      const text = atob(data);
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
      offer(name, bytes, true);
    }
    if (page.files.size) {
      say('The answer files of your last run are below.');
      keptFiles = true;
    }
  }
  let keptFiles = false;

  // Leaving asks first while a run is under way or a file is offered and not yet taken.
  window.addEventListener('beforeunload', e => {
    const running = run && !run.ended && run.typed;
    const untaken = [...page.files.values()].some(f => !f.lastRun && !f.downloaded);
    if (!running && !untaken) return;
    e.preventDefault();
    e.returnValue = '';
  });

  function beep(inst, hz, seconds) {
    // No music, so no sound output is open: the speaker is heard as a short beep.
    if (typeof AudioContext === 'undefined') return;
    if (!inst.beeper) {
      inst.beeper = new AudioContext();
      page.audioContexts++;
    }
    const ctx = inst.beeper;
    const tone = ctx.createOscillator();
    const level = ctx.createGain();
    tone.type = 'square';
    tone.frequency.value = hz;
    level.gain.value = 0.08;
    tone.connect(level).connect(ctx.destination);
    tone.start();
    tone.stop(ctx.currentTime + seconds);
  }

  function startAudio(inst, rate) {
    const ctx = new AudioContext({ sampleRate: rate });
    page.audioContexts++;
    // The driver renders on request: the processor asks for each block as it is due.
    const node = ctx.createScriptProcessor(4096, 0, 2);
    node.onaudioprocess = ev => {
      const out = ev.outputBuffer;
      const frames = out.length;
      call(inst, m => {
        m._zyph_pull_audio(frames);
        const at = m._zyph_audio_channels() >> 2;
        const left = m.HEAPF32.subarray(at, at + frames);
        out.getChannelData(0).set(left);
        out.getChannelData(1).set(m.HEAPF32.subarray(at + frames, at + 2 * frames));
        if (page.loudestSample < 0.01) {
          for (let i = 0; i < frames; i++) page.loudestSample = Math.max(page.loudestSample, Math.abs(left[i]));
        }
      });
    };
    node.connect(ctx.destination);
    ctx.resume();
    inst.audio = { ctx, node };
    page.audio = ctx;
  }

  function stopAudio(inst) {
    if (!inst.audio) return;
    inst.audio.node.onaudioprocess = null;
    inst.audio.node.disconnect();
    inst.audio.ctx.close();
    inst.audio = null;
  }

  function finish(inst) {
    inst.ended = true;
    clearTimeout(inst.blinkTimer);
    stopAudio(inst);
    if (inst.beeper) inst.beeper.close();
    again.hidden = false;
    again.focus();
  }

  function ended(inst, code) {
    settled(inst);
    finish(inst);
    page.exitCode = code;
    say('The run ended with exit code ' + code + '.');
  }

  // A run that cannot go on (a trap, an abort) or never got going.
  function died(inst, what) {
    if (inst.ended) return;
    inst.dead = true;
    finish(inst);
    const message = String((what && what.message) || what || 'unknown error');
    page.failure = message;
    if (refusedBy && !inst.ready) {
      say("zyphgen could not start: this site's Content-Security-Policy (" + refusedBy + ') does not let ' +
          "the page run WebAssembly; the site's script-src needs 'wasm-unsafe-eval'.");
    } else if (!inst.ready && location.protocol === 'file:') {
      say('zyphgen could not start. ' + fromDisk());
    } else if (!inst.ready && /fetching of the wasm failed|wasm.*404|failed to load wasm/i.test(message)) {
      say('zyphgen could not start: zyphgen.wasm, the program itself, could not be fetched. ' +
          'Check that it is beside this page on the server.');
    } else if (!inst.ready) {
      say('zyphgen could not start: ' + message);
    } else {
      say('zyphgen stopped: ' + message + '. The answer files offered stay below.');
    }
  }

  function start() {
    if (run && !run.ended) return;
    if (run) stopAudio(run);
    const inst = { module: null, ready: false, ended: false, framePending: false, blinkTimer: 0, audio: null,
                   beeper: null, pending: new Pending(), typed: false, heard: null, offered: false,
                   composed: '' };
    run = inst;
    page.exitCode = null;
    page.failure = null;
    again.hidden = true;
    const why = cannotStart();
    if (why) {
      finish(inst);
      page.failure = why;
      say(why);
      return;
    }
    // The word on the last run's files stays until this run says something of its own.
    if (!keptFiles) say('');
    keptFiles = false;
    const m = {
      print: text => console.log(text),
      printErr: text => console.warn(text),
      preRun: [() => makeFolder(inst)],
      onRuntimeInitialized: () => { inst.ready = true; },
      onAbort: what => died(inst, what),
      zyphWake: null,
      zyphYield: yieldOnce,
      zyphWaiting: () => queueMicrotask(() => { if (run === inst) { feed(inst); settled(inst); } }),
      zyphSlept: () => feed(inst),
      zyphAskForFrame: () => askForFrame(inst),
      zyphDrawNow: () => drawNow(inst),
      zyphFilesMayHaveChanged: () => offerFiles(inst),
      zyphBeep: (hz, seconds) => beep(inst, hz, seconds),
      zyphStartAudio: rate => startAudio(inst, rate),
      zyphStopAudio: () => stopAudio(inst),
      zyphProgramEnded: code => ended(inst, code),
      zyphSleepEnded: (begun, ms) => { if (page.onSleepEnded) page.onSleepEnded(begun, ms); },
    };
    inst.module = m;
    try {
      createZyphgen(m).catch(e => died(inst, e));
    } catch (e) {
      died(inst, e);
    }
    keys.focus();
  }

  // Anything that escapes a call into the program (a trap while it resumes from a wait, say)
  // ends the run in words too.
  window.addEventListener('error', e => { if (run && !run.ended) died(run, e.error || e.message); });
  window.addEventListener('unhandledrejection', e => { if (run && !run.ended) died(run, e.reason); });

  const live = () => (run && run.ready && !run.ended ? run : null);

  // F6 leaves the screen for the page's controls and comes back: the program has no use for
  // it, and browsers move between a page's parts with it.
  function controls() {
    return [...document.querySelectorAll('#below a, #below button')].filter(el => !el.hidden);
  }
  window.addEventListener('keydown', e => {
    if (e.key !== 'F6' || e.shiftKey || e.ctrlKey || e.altKey || e.metaKey) return;
    e.preventDefault();
    if (document.activeElement === keys) {
      const first = controls()[0];
      if (first) first.focus();
    } else {
      keys.focus();
    }
  });

  keys.addEventListener('keydown', e => {
    // A soft keyboard's or an IME's key: its text comes as input.
    if (e.isComposing || e.keyCode === 229 || e.key === 'F6') return;
    const inst = live();
    if (!inst) return;
    const modifiers = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0);
    if (pressKey(inst, e.key, e.code, modifiers)) e.preventDefault();
  });
  // Text from a soft keyboard, dictation or an IME; the keyboard's own keys never get here,
  // as their key events were taken.
  keys.addEventListener('beforeinput', e => {
    const inst = live();
    if (!inst) return;
    switch (e.inputType) {
    case 'insertText': case 'insertReplacementText':
      e.preventDefault();
      typeText(inst, e.data || (e.dataTransfer && e.dataTransfer.getData('text/plain')));
      break;
    case 'insertLineBreak': case 'insertParagraph':
      e.preventDefault();
      typeWord(inst, 13);
      break;
    case 'deleteContentBackward':
      e.preventDefault();
      pressKey(inst, 'Backspace', 'Backspace', 0);
      break;
    default:
      break;
    }
  });
  // An input method's word is typed as it grows, as a phone's keyboard shows it underlined
  // letter by letter and finishes it only at a space or Enter: the prompt's Y must not wait
  // for that. Where the method rewrites what it showed, what was typed of the old text is
  // taken back with Backspace and the new typed.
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
    if (inst) typeText(inst, e.clipboardData.getData('text/plain'));
  });

  // The PC's keys under the screen, for touch: pressed without taking the focus from the
  // box, so the soft keyboard stays up.
  const pad = $('pad');
  pad.addEventListener('pointerdown', e => { if (e.target.closest('button')) e.preventDefault(); });
  pad.addEventListener('click', e => {
    const button = e.target.closest('button');
    const inst = live();
    if (!button || !inst) return;
    if (button.dataset.key === 'Break') pressBreak(inst);
    else pressKey(inst, button.dataset.key, button.dataset.key, 0);
  });

  // A module dropped on the page or chosen is the one the next Y plays, in this run and the
  // next, when it is one the program can play.
  async function takeModule(file) {
    // Judged by its header and size, so a large file that is no module is never read whole.
    const header = new Uint8Array(await file.slice(0, 1084).arrayBuffer());
    const verdict = await judgeModule(header, file.size);
    if (verdict) {
      say(file.name + ' ' + verdict + ' Y plays ' + (droppedModule ? 'the module chosen before.' : 'the demo module.'));
      return;
    }
    droppedModule = new Uint8Array(await file.arrayBuffer());
    if (run && run.folderMade && !run.ended) call(run, m => putModule(m, droppedModule));
    say(file.name + ' is the music for Y.');
  }
  // Null for a module the program plays, else what the file is.
  async function judgeModule(bytes, size) {
    if (size === 0) return 'is an empty file, not a 4-channel ProTracker module.';
    const inst = run;
    while (inst && !inst.ready && !inst.ended) await new Promise(r => setTimeout(r, 50));
    // The program judges it, so the program must be there: running, or ended in good order.
    let need, memory;
    try {
      const m = inst && inst.ready && !inst.dead ? inst.module : null;
      if (m) {
        m.HEAPU8.set(bytes, m._zyph_input());
        need = m._zyph_module_bytes(bytes.length);
        memory = m._zyph_module_memory();
      }
    } catch (e) {
      need = undefined;
    }
    if (need === undefined) return 'could not be checked, as the program is not running: choose it again after Run again.';
    if (need < 0) {
      const text = bytes.subarray(0, 512).every(b => b === 9 || b === 10 || b === 13 || (b >= 32 && b < 127) || b >= 128);
      return text ? 'is text, not a 4-channel ProTracker module.' : 'is not a 4-channel ProTracker module.';
    }
    if (size < need) {
      return 'is cut short: its header describes ' + need + ' bytes and it holds ' + size +
        ', so it is not a 4-channel ProTracker module that plays.';
    }
    if (need > memory) {
      return 'is a 4-channel ProTracker module of ' + need + ' bytes, more than the ' + memory +
        ' bytes of the PC\'s free memory the player has.';
    }
    return null;
  }
  window.addEventListener('dragover', e => { e.preventDefault(); document.body.classList.add('dragging'); });
  window.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  window.addEventListener('drop', e => {
    e.preventDefault();
    document.body.classList.remove('dragging');
    const file = e.dataTransfer.files[0];
    if (file) takeModule(file);
  });
  choose.addEventListener('click', () => moduleFile.click());
  moduleFile.addEventListener('change', () => {
    const file = moduleFile.files[0];
    moduleFile.value = '';
    if (file) takeModule(file);
    keys.focus();
  });

  // Tapping the screen focuses the box over it, which brings up a soft keyboard.
  canvas.addEventListener('pointerdown', () => keys.focus());
  again.addEventListener('click', start);

  offerLastRun();
  start();
  return page;
})();
