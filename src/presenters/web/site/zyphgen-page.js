// The page around the program: it starts a run, hands it the page's picture, keyboard,
// reader, files and sound (the modules beside this one), and shows how the run ended or why
// it could not start. One run at a time; "Run again" starts a fresh program in a fresh file
// system.
import { PAGE_KEY } from './page-interface.js';
import { $, keys, FOLDER, MODULE_NAME, say, newRun, call } from './page-common.js';
import { canvas, drawNow, askForFrame } from './page-picture.js';
import { Pending, feed, listen } from './page-input.js';
import { settled } from './page-reader.js';
import { offerFiles, offerLastRun, askBeforeLeaving } from './page-files.js';
import { beep, startAudio, stopAudio, closeAudio } from './page-audio.js';

const again = $('again');
const choose = $('choose');
const moduleFile = $('module-file');
// Shown by the markup until a script runs: the page's words for a page whose scripts could
// not run at all.
$('cannot-run').hidden = true;

let run = null;
const isCurrent = inst => run === inst;

// Why the page cannot run here, said before anything is tried.
function cannotStart() {
  if (typeof WebAssembly !== 'object') return 'This browser has no WebAssembly, which zyphgen needs.';
  if (location.protocol === 'file:' && !embeddedDemo()) return fromDisk();
  if (typeof createZyphgen !== 'function') {
    return 'zyphgen.js, the program, did not load. Check that it is beside this page on the server.';
  }
  return null;
}
function fromDisk() {
  return 'Opened from disk, this page cannot load its program (a browser does not let a page ' +
    'on file:// fetch zyphgen.wasm). Open zyphgen.html, the page made to be kept, or serve ' +
    'this folder from a web server.';
}
// A policy that refuses WebAssembly fails the start with a CompileError that names no cause
// in some engines, and with the engine's own words in others; the violation report, where
// there is one, names the directive.
let refusedBy = null;
document.addEventListener('securitypolicyviolation', e => { refusedBy = e.effectiveDirective || e.violatedDirective; });
const REFUSED = /unsafe-eval|Content[- ]Security[- ]Policy|Refused to (create|compile)/i;

// The single-file page carries the demo module inside; the site fetches it beside the
// program, before the program starts. A page without it runs all the same, and Y then finds
// no module.
function embeddedDemo() { return $('demo-module'); }
let demoModule = null;
let demoFetched = false;
const demoWaiters = [];
let droppedModule = null;
function demoReady(bytes) {
  demoModule = bytes;
  demoFetched = true;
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

// `toButton`: the focus moves to "Run again". A run that ended in good order leaves it on
// the screen, so that a screen reader reads the closing screen rather than the button and
// what lies about it; Enter there runs again.
function finish(inst, toButton = true) {
  inst.ended = true;
  clearTimeout(inst.blinkTimer);
  closeAudio(inst);
  again.hidden = false;
  if (toButton || document.activeElement !== keys) again.focus();
}

function ended(inst, code) {
  settled(inst);
  finish(inst, false);
  // Short: a screen reader says it beside the closing screen.
  say('The run ended with exit code ' + code + '.' + (document.activeElement === keys ? ' Enter runs again.' : ''));
}

// A run that cannot go on (a trap, an abort) or never got going.
function died(inst, what) {
  if (inst.ended) return;
  inst.dead = true;
  finish(inst);
  const message = String((what && what.message) || what || 'unknown error');
  if (!inst.ready && (refusedBy || REFUSED.test(message))) {
    say("zyphgen could not start: this site's Content-Security-Policy" + (refusedBy ? ' (' + refusedBy + ')' : '') +
        " does not let the page run WebAssembly; the site's script-src needs 'wasm-unsafe-eval'.");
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

let keptFiles = false;
function start() {
  if (run && !run.ended) return;
  if (run) stopAudio(run);
  const inst = newRun(e => died(inst, e));
  inst.pending = new Pending();
  run = inst;
  again.hidden = true;
  const why = cannotStart();
  if (why) {
    finish(inst);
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
    zyphWaiting: () => queueMicrotask(() => { if (isCurrent(inst)) { feed(inst); settled(inst); } }),
    zyphSlept: () => feed(inst),
    zyphAskForFrame: () => askForFrame(inst, isCurrent),
    zyphDrawNow: () => drawNow(inst, isCurrent),
    zyphFilesMayHaveChanged: () => offerFiles(inst),
    zyphBeep: (hz, seconds) => beep(inst, hz, seconds),
    zyphStartAudio: rate => startAudio(inst, rate),
    zyphStopAudio: () => stopAudio(inst),
    zyphProgramEnded: code => ended(inst, code),
  };
  inst.module = m;
  try {
    createZyphgen(m).catch(e => died(inst, e));
  } catch (e) {
    died(inst, e);
  }
  keys.focus();
}

// A turn of the event loop that no timer clamps: the waits' short tails run on it.
const channel = new MessageChannel();
const yields = [];
channel.port1.onmessage = () => { const step = yields.shift(); if (step) step(); };
function yieldOnce(step) { yields.push(step); channel.port2.postMessage(0); }

// Anything that escapes a call into the program (a trap while it resumes from a wait, say)
// ends the run in words too.
window.addEventListener('error', e => { if (run && !run.ended) died(run, e.error || e.message); });
window.addEventListener('unhandledrejection', e => { if (run && !run.ended) died(run, e.reason); });

const live = () => (run && run.ready && !run.ended ? run : null);
keys.addEventListener('keydown', e => {
  if (e.key !== 'Enter' || !run || !run.ended || e.shiftKey || e.ctrlKey || e.altKey || e.metaKey) return;
  e.preventDefault();
  start();
});
listen(live);
askBeforeLeaving(() => run && !run.ended && run.typed);

// The page's own key leaves the screen for the page's controls and comes back: the program
// has no use for it, and browsers move between a page's parts with it.
function controls() {
  return [...document.querySelectorAll('#below a, #below button')].filter(el => !el.hidden);
}
window.addEventListener('keydown', e => {
  if (e.key !== PAGE_KEY || e.shiftKey || e.ctrlKey || e.altKey || e.metaKey) return;
  e.preventDefault();
  if (document.activeElement === keys) {
    const first = controls()[0];
    if (first) first.focus();
  } else {
    keys.focus();
  }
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

keptFiles = offerLastRun();
start();
