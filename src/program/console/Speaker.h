// The PC speaker, driven by timer channel 2 through ports 42h, 43h and 61h.
#pragma once

// A square wave of `hz`; 18 Hz and below do not fit the counter and are ignored.
void ToneOn(unsigned hz);
void ToneOff();
