// The page around the program: it draws the pictures the program's backend renders, hands
// it the keyboard, makes its sound, offers the answer files as downloads and shows how the
// run ended. One run at a time; "Run again" starts a fresh program in a fresh file system.
'use strict';

const zyphgenPage = (() => {
  // The module file's DOS name is the CP437 bytes FFh 2Eh FFh; the file system names it in
  // Unicode, where FFh is the no-break space.
  const MODULE_NAME = '\u00A0.\u00A0';
  const WIDTH = 720, HEIGHT = 400;

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(WIDTH, HEIGHT);
  const statusLine = document.getElementById('status');
  const again = document.getElementById('again');
  const fileList = document.getElementById('files');

  // What tests and benchmarks read: how the run ended, the sound, the first picture.
  const page = {
    exitCode: null, audio: null, audioContexts: 0, loudestSample: 0, frames: 0,
    firstPictureAt: null, demoModuleReady: false, start, files: new Map(),
    onSleepEnded: null, module: () => (run ? run.module : null),
  };

  // A turn of the event loop that no timer clamps: the waits' short tails run on it.
  const channel = new MessageChannel();
  const yields = [];
  channel.port1.onmessage = () => { const step = yields.shift(); if (step) step(); };
  const yieldOnce = step => { yields.push(step); channel.port2.postMessage(0); };

  // The demo module is fetched at once, beside the program's own files, and is in the file
  // system before the program starts; a page without it runs all the same, and Y then
  // finds no module.
  let demoModule = null;
  let demoFetched = false;
  const demoWaiters = [];
  let droppedModule = null;
  let run = null;
  fetch('demo.mod')
    .then(r => (r.ok ? r.arrayBuffer() : null))
    .then(b => { demoModule = b ? new Uint8Array(b) : null; })
    .catch(() => {})
    .finally(() => {
      demoFetched = true;
      page.demoModuleReady = demoModule !== null;
      demoWaiters.splice(0).forEach(done => done());
    });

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

  function drawNow(inst) {
    const m = inst.module;
    const blinkIn = m._zyph_draw_frame(performance.now() / 1000);
    const at = m._zyph_picture();
    const top = m._zyph_changed_top(), bottom = m._zyph_changed_bottom();
    if (bottom > top) {
      const from = top * WIDTH * 4, to = bottom * WIDTH * 4;
      image.data.set(m.HEAPU8.subarray(at + from, at + to), from);
      context.putImageData(image, 0, 0, 0, top, WIDTH, bottom - top);
    }
    page.frames++;
    if (page.firstPictureAt === null) page.firstPictureAt = performance.now();
    clearTimeout(inst.blinkTimer);
    inst.blinkTimer = 0;
    if (blinkIn >= 0 && !inst.ended) inst.blinkTimer = setTimeout(() => askForFrame(inst), blinkIn);
  }

  function askForFrame(inst) {
    if (inst.framePending || inst.ended) return;
    inst.framePending = true;
    requestAnimationFrame(() => {
      inst.framePending = false;
      if (run === inst && !inst.ended) drawNow(inst);
    });
  }

  // Each answer file, once it is closed, as a link with its name and its bytes.
  function offerFiles(inst) {
    const FS = inst.module.FS;
    const dir = FOLDER;
    for (const name of FS.readdir(dir)) {
      if (name === '.' || name === '..' || name === MODULE_NAME) continue;
      const path = dir + '/' + name;
      let node;
      try { node = FS.lookupPath(path).node; } catch (e) { continue; }
      if (!FS.isFile(node.mode)) continue;
      if (FS.streams.some(s => s && s.node === node)) continue;  // still being written
      const bytes = FS.readFile(path);
      const known = page.files.get(name);
      if (known && known.bytes.length === bytes.length && known.bytes.every((b, i) => b === bytes[i])) continue;
      offer(name, bytes);
    }
  }

  function offer(name, bytes) {
    const known = page.files.get(name);
    if (known) URL.revokeObjectURL(known.link.href);
    const link = known ? known.link : document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name;
    link.textContent = name;
    if (!known) fileList.appendChild(link);
    page.files.set(name, { link, bytes });
  }

  function beep(inst, hz, seconds) {
    // No music, so no sound output is open: the speaker is heard as a short beep.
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
    const m = inst.module;
    const ctx = new AudioContext({ sampleRate: rate });
    page.audioContexts++;
    // The driver renders on request: the processor asks for each block as it is due.
    const node = ctx.createScriptProcessor(4096, 0, 2);
    node.onaudioprocess = ev => {
      const out = ev.outputBuffer;
      const frames = out.length;
      m._zyph_pull_audio(frames);
      const at = m._zyph_audio_channels() >> 2;
      const left = m.HEAPF32.subarray(at, at + frames);
      out.getChannelData(0).set(left);
      out.getChannelData(1).set(m.HEAPF32.subarray(at + frames, at + 2 * frames));
      if (page.loudestSample < 0.01) {
        for (let i = 0; i < frames; i++) page.loudestSample = Math.max(page.loudestSample, Math.abs(left[i]));
      }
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

  function ended(inst, code) {
    inst.ended = true;
    clearTimeout(inst.blinkTimer);
    stopAudio(inst);
    if (inst.beeper) inst.beeper.close();
    page.exitCode = code;
    statusLine.textContent = 'The run ended with exit code ' + code + '.';
    again.hidden = false;
    again.focus();
  }

  function start() {
    if (run && !run.ended) return;
    if (run) stopAudio(run);
    const inst = { module: null, ready: false, ended: false, framePending: false, blinkTimer: 0, audio: null, beeper: null };
    run = inst;
    page.exitCode = null;
    statusLine.textContent = '';
    again.hidden = true;
    const m = {
      print: text => console.log(text),
      printErr: text => console.warn(text),
      preRun: [() => makeFolder(inst)],
      onRuntimeInitialized: () => { inst.ready = true; },
      zyphWake: null,
      zyphYield: yieldOnce,
      zyphAskForFrame: () => askForFrame(inst),
      zyphDrawNow: () => drawNow(inst),
      zyphFilesMayHaveChanged: () => offerFiles(inst),
      zyphBeep: (hz, seconds) => beep(inst, hz, seconds),
      zyphStartAudio: rate => startAudio(inst, rate),
      zyphStopAudio: () => stopAudio(inst),
      zyphProgramEnded: code => ended(inst, code),
      zyphSleepEnded: (start, ms) => { if (page.onSleepEnded) page.onSleepEnded(start, ms); },
    };
    inst.module = m;
    createZyphgen(m);
    canvas.focus();
  }

  const live = () => (run && run.ready && !run.ended ? run.module : null);

  window.addEventListener('keydown', e => {
    const m = live();
    if (!m) return;
    const modifiers = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0);
    if (m.ccall('zyph_key_down', 'number', ['string', 'string', 'number'], [e.key, e.code, modifiers])) {
      e.preventDefault();
    }
  });
  window.addEventListener('paste', e => {
    const m = live();
    if (!m) return;
    e.preventDefault();
    m.ccall('zyph_paste', null, ['string'], [e.clipboardData.getData('text/plain')]);
  });

  // A module dropped on the page is the one the next Y plays, in this run and the next.
  window.addEventListener('dragover', e => { e.preventDefault(); document.body.classList.add('dragging'); });
  window.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  window.addEventListener('drop', async e => {
    e.preventDefault();
    document.body.classList.remove('dragging');
    const file = e.dataTransfer.files[0];
    if (!file) return;
    droppedModule = new Uint8Array(await file.arrayBuffer());
    if (run && run.folderMade && !run.ended) putModule(run.module, droppedModule);
    statusLine.textContent = file.name + ' is the music for Y.';
  });

  again.addEventListener('click', start);
  return page;
})();
