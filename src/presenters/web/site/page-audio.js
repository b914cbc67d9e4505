// The sound: the module player's music through Web Audio, rendered on request, and the PC's
// speaker as a short beep when no music plays.
import { call } from './page-common.js';

export function beep(inst, hz, seconds) {
  if (typeof AudioContext === 'undefined') return;
  if (!inst.beeper) inst.beeper = new AudioContext();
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

export function startAudio(inst, rate) {
  const ctx = new AudioContext({ sampleRate: rate });
  // The driver renders on request: the processor asks for each block as it is due.
  const node = ctx.createScriptProcessor(4096, 0, 2);
  node.onaudioprocess = ev => {
    const out = ev.outputBuffer;
    const frames = out.length;
    call(inst, m => {
      m._zyph_pull_audio(frames);
      const at = m._zyph_audio_channels() >> 2;
      out.getChannelData(0).set(m.HEAPF32.subarray(at, at + frames));
      out.getChannelData(1).set(m.HEAPF32.subarray(at + frames, at + 2 * frames));
    });
  };
  node.connect(ctx.destination);
  ctx.resume();
  inst.audio = { ctx, node };
}

export function stopAudio(inst) {
  if (!inst.audio) return;
  inst.audio.node.onaudioprocess = null;
  inst.audio.node.disconnect();
  inst.audio.ctx.close();
  inst.audio = null;
}

export function closeAudio(inst) {
  stopAudio(inst);
  if (inst.beeper) inst.beeper.close();
  inst.beeper = null;
}
