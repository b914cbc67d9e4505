// What every part of the page shares: its elements, the status line, and the one way into
// the program, which turns a trap or an abort into the run's end in words.

export const $ = id => document.getElementById(id);
export const statusLine = $('status');
export const keys = $('keys');
export const encoder = new TextEncoder();
export const decoder = new TextDecoder();

// The folder DOS's current directory stands for, and the module file's DOS name (the CP437
// bytes FFh 2Eh FFh, which the file system names in Unicode, FFh being the no-break space).
export const FOLDER = '/zyphgen';
export const MODULE_NAME = '\u00A0.\u00A0';

export function say(text) {
  statusLine.textContent = text;
}

// A run: its program (the module), and what the page keeps of it. `fail` ends it in words.
export function newRun(fail) {
  return { module: null, ready: false, ended: false, dead: false, fail, framePending: false, blinkTimer: 0,
           audio: null, beeper: null, pending: null, typed: false, heard: null, offered: false,
           composed: '', folderMade: false };
}

// Every call into the program goes through here.
export function call(inst, work) {
  if (inst.ended) return undefined;
  try {
    return work(inst.module);
  } catch (e) {
    inst.fail(e);
    return undefined;
  }
}
