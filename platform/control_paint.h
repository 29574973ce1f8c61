// How the platform's controls look (inside the class library; controls.cpp
// calls these from the controls' WM_PAINT). Each painter draws the whole
// client area on the paint context, which clips it to the update area.
//
// Controls stand on COLOR_BTNFACE, as in a dialog. Text is COLOR_BTNTEXT
// (COLOR_WINDOWTEXT in edits), COLOR_GRAYTEXT when the control is disabled;
// "&" marks the mnemonic unless the style says otherwise.
#pragma once

#include "platform/types.h"

// Push buttons: a raised frame (a flat, darker one while pressed, the text
// one pixel down and right), a dark outer line for BS_DEFPUSHBUTTON, a
// focus rectangle inside when focused, the text centred.
// Check boxes: a sunken white box 13 pixels square at the left, vertically
// centred, with a tick when checked (grey inside while pressed or
// disabled); radio buttons: a sunken white circle 12 pixels across with a
// dot when checked; the text right of them, with a focus rectangle around
// it when focused.
// Group boxes: an etched frame whose top line runs through the middle of
// the first text line, the text on it from 8 pixels in; the inside is left
// to whatever lies there.
struct ButtonLook {
  UINT check = 0;
  bool pressed = false;
  bool focused = false;
};
void PaintButton(HWND hwnd, HDC dc, const ButtonLook& look);

// Text statics (SS_LEFT, SS_CENTER, SS_RIGHT): the text broken between
// words; SS_SUNKEN: a sunken edge around (a line, when the static is two
// pixels high); SS_ETCHEDHORZ: an etched line along the top; SS_ICON: the
// icon at the top-left corner.
void PaintStatic(HWND hwnd, HDC dc, HICON icon);

// A sunken frame, white inside (COLOR_BTNFACE when read-only or disabled),
// the text on one line from the left, vertically centred.
void PaintEdit(HWND hwnd, HDC dc);

// A sunken frame with blocks of COLOR_HIGHLIGHT (two thirds of the inside's
// height wide, two pixels apart) from the left, as far as the position is
// through the range; the last block is cut there.
void PaintProgress(HWND hwnd, HDC dc, int low, int high, int position);
