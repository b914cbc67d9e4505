// The answer files: each, once the program has closed it, as a download link with its name
// and its bytes; kept by the browser for the next visit, and the last run's offered again
// until a new run writes its own. Leaving asks first while something would be lost.
import { $, FOLDER, MODULE_NAME, call, say } from './page-common.js';

const STORE = 'zyphgen-answer-files';
const fileList = $('files');
// Name to { link, bytes, lastRun, downloaded }.
export const offered = new Map();

export function offerFiles(inst) {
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
      const known = offered.get(name);
      if (known && !known.lastRun && sameBytes(known.bytes, bytes)) continue;
      if (!inst.offered) forgetLastRun();
      inst.offered = true;
      offer(name, bytes, false);
      say(name + ' is ready to download.' + keep());
    }
  });
}
function sameBytes(a, b) {
  return a.length === b.length && a.every((v, i) => v === b[i]);
}

function offer(name, bytes, lastRun) {
  const known = offered.get(name);
  if (known) URL.revokeObjectURL(known.link.href);
  const link = known ? known.link : document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  link.download = name;
  link.textContent = lastRun ? name + ' (last run)' : name;
  link.classList.toggle('last-run', lastRun);
  if (!known) fileList.appendChild(link);
  offered.set(name, { link, bytes, lastRun, downloaded: false });
}
fileList.addEventListener('click', e => {
  const link = e.target.closest('a');
  const known = link && offered.get(link.download);
  if (known) known.downloaded = true;
});

function base64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

// This run's files into the browser's storage; gives what the visitor should know when they
// could not be kept. What an older run left there goes, so it is never offered as this
// run's.
function keep() {
  const files = [...offered].filter(([, f]) => !f.lastRun).map(([name, f]) => [name, base64(f.bytes)]);
  try {
    localStorage.setItem(STORE, JSON.stringify(files));
    return '';
  } catch (e) {
    try { localStorage.removeItem(STORE); } catch (ignored) { /* storage off */ }
    return isQuota(e) ? " The browser's storage for this site is full, so it is not kept for your next visit:" +
      ' download it now.' : " This browser keeps nothing for this site, so download it now.";
  }
}
function isQuota(e) {
  return e && (e.name === 'QuotaExceededError' || e.name === 'NS_ERROR_DOM_QUOTA_REACHED' || e.code === 22);
}

function forgetLastRun() {
  for (const [name, f] of [...offered]) {
    if (!f.lastRun) continue;
    URL.revokeObjectURL(f.link.href);
    f.link.remove();
    offered.delete(name);
  }
}

// One kept entry as a file, or null for anything else: a name the folder could hold and its
// bytes in base64.
function keptFile(entry) {
  if (!Array.isArray(entry) || entry.length !== 2) return null;
  const [name, data] = entry;
  if (typeof name !== 'string' || typeof data !== 'string' || !name || /[/\\\0]/.test(name)) return null;
  let text;
  try { text = atob(data); } catch (e) { return null; }
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return [name, bytes];
}

// The last run's files, whatever the storage holds: an entry that is not a file is skipped,
// and taken out of the storage. Gives whether any was offered.
export function offerLastRun() {
  let stored;
  try { stored = localStorage.getItem(STORE); } catch (e) { return false; }
  if (stored === null) return false;
  let entries;
  try { entries = JSON.parse(stored); } catch (e) { entries = null; }
  const files = (Array.isArray(entries) ? entries : []).map(keptFile).filter(Boolean);
  files.forEach(([name, bytes]) => offer(name, bytes, true));
  if (!Array.isArray(entries) || files.length !== entries.length) {
    try {
      if (files.length) localStorage.setItem(STORE, JSON.stringify(files.map(([name, bytes]) => [name, base64(bytes)])));
      else localStorage.removeItem(STORE);
    } catch (e) { /* what is left stays as it was */ }
  }
  if (!files.length) return false;
  say('The answer files of your last run are below.');
  return true;
}

// Leaving asks first while a run is under way or a file is offered and not yet taken.
export function askBeforeLeaving(running) {
  window.addEventListener('beforeunload', e => {
    const untaken = [...offered.values()].some(f => !f.lastRun && !f.downloaded);
    if (!running() && !untaken) return;
    e.preventDefault();
    e.returnValue = '';
  });
}
