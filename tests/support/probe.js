// What the page's tests read of a run, put in every page the test browser opens before the
// page's own scripts run, so the page itself carries no hook: it watches the program's
// factory, the canvas, the frames asked for, the sound and the page's own elements.
(() => {
  const probe = {
    exitCode: null, audio: null, audioContexts: 0, loudestSample: 0, frames: 0, firstPictureAt: null,
    onSleepEnded: null, lastModule: null,
    module() { return this.lastModule; },
    // Keys still waiting for the program: the page marks its screen's box while any do.
    pending() { const keys = document.getElementById('keys'); return keys && keys.hasAttribute('data-typing') ? 1 : 0; },
    get failure() {
      const again = document.getElementById('again');
      if (this.exitCode !== null || !again || again.hidden) return null;
      return document.getElementById('status').textContent || 'failed';
    },
    get demoModuleReady() {
      try { return this.lastModule.FS.stat('/zyphgen/\u00A0.\u00A0').size > 0; } catch (e) { return false; }
    },
    get announcements() { return heard; },
    files: { has: name => [...document.querySelectorAll('#files a')].some(a => a.download === name) },
  };
  window.zyphgenPage = probe;

  let heard = 0;
  new MutationObserver(() => {
    const announce = document.getElementById('announce');
    if (announce && announce.textContent && !announce.dataset.watched) {
      announce.dataset.watched = '1';
      new MutationObserver(() => { if (announce.textContent) heard++; })
        .observe(announce, { childList: true, characterData: true, subtree: true });
      heard++;
    }
  }).observe(document, { childList: true, subtree: true, characterData: true });

  let factory;
  Object.defineProperty(window, 'createZyphgen', {
    configurable: true,
    get() {
      if (!factory) return factory;
      return m => {
        probe.lastModule = m;
        probe.exitCode = null;
        const ended = m.zyphProgramEnded;
        m.zyphProgramEnded = code => { probe.exitCode = code; ended(code); };
        // A frame is a picture the program draws: its export counted, whatever the glue (which
        // binds its exports on first call) or a test later puts in its place.
        let draw;
        Object.defineProperty(m, '_zyph_draw_frame', {
          configurable: true,
          get: () => (draw ? (...args) => { probe.frames++; return draw(...args); } : draw),
          set: f => { draw = f; },
        });
        m.zyphSleepEnded = (begun, ms) => { if (probe.onSleepEnded) probe.onSleepEnded(begun, ms); };
        return factory(m);
      };
    },
    set(f) { factory = f; },
  });

  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    if (probe.firstPictureAt === null) probe.firstPictureAt = performance.now();
    return put.apply(this, args);
  };
  if (typeof AudioContext === 'function') {
    const Real = AudioContext;
    window.AudioContext = class extends Real {
      constructor(...args) { super(...args); probe.audioContexts++; }
      createScriptProcessor(...args) {
        probe.audio = this;
        const node = super.createScriptProcessor(...args);
        let handler = null;
        Object.defineProperty(node, 'onaudioprocess', {
          get: () => handler,
          set: h => {
            handler = h;
            node.removeEventListener('audioprocess', node.probeListener || (() => {}));
            node.probeListener = ev => {
              if (!handler) return;
              handler(ev);
              const left = ev.outputBuffer.getChannelData(0);
              for (let i = 0; i < left.length && probe.loudestSample < 0.01; i++)
                probe.loudestSample = Math.max(probe.loudestSample, Math.abs(left[i]));
            };
            node.addEventListener('audioprocess', node.probeListener);
          },
        });
        return node;
      }
    };
  }
})();
