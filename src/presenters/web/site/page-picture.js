// The picture: the areas of the VGA's picture a frame changed, onto the canvas, and the
// cursor's element laid over it.
import { PICTURE_WIDTH, PICTURE_HEIGHT } from './page-interface.js';
import { $, call } from './page-common.js';

export const canvas = $('screen');
const context = canvas.getContext('2d', { alpha: false });
const image = context.createImageData(PICTURE_WIDTH, PICTURE_HEIGHT);
const cursor = $('cursor');

export function drawNow(inst, isCurrent) {
  call(inst, m => {
    const blinkIn = m._zyph_draw_frame(performance.now() / 1000);
    const at = m._zyph_picture();
    for (let i = 0, n = m._zyph_changed_areas(); i < n; i++) {
      const area = m._zyph_changed_area(i) >> 2;
      const [x, y, w, h] = m.HEAP32.subarray(area, area + 4);
      // The area's lines into the canvas's copy, and only the area onto the canvas.
      const from = y * PICTURE_WIDTH * 4, to = (y + h) * PICTURE_WIDTH * 4;
      image.data.set(m.HEAPU8.subarray(at + from, at + to), from);
      context.putImageData(image, 0, 0, x, y, w, h);
    }
    showCursor(m);
    clearTimeout(inst.blinkTimer);
    inst.blinkTimer = 0;
    if (blinkIn >= 0 && !inst.ended) inst.blinkTimer = setTimeout(() => askForFrame(inst, isCurrent), blinkIn);
  });
}

// The cursor's element takes the place and colour the program gives for this frame; a blink
// only shows or hides it. Its place is kept in dots of the picture, as shares of the canvas,
// so it scales with it.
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
  style.left = (100 * x / PICTURE_WIDTH) + '%';
  style.top = (100 * y / PICTURE_HEIGHT) + '%';
  style.width = (100 * w / PICTURE_WIDTH) + '%';
  style.height = (100 * h / PICTURE_HEIGHT) + '%';
  style.backgroundColor = '#' + rgb.toString(16).padStart(6, '0');
}

// `isCurrent` says whether the run is still the page's when the frame comes.
export function askForFrame(inst, isCurrent) {
  if (inst.framePending || inst.ended) return;
  inst.framePending = true;
  requestAnimationFrame(() => {
    inst.framePending = false;
    if (isCurrent(inst) && !inst.ended) drawNow(inst, isCurrent);
  });
}
