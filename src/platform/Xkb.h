#pragma once
// The XKB extension's requests of libxcb. Its C header names a member "explicit", a keyword of C++.
#include <xcb/xcb.h>
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit
