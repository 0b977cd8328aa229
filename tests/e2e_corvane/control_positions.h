// The test build's answer to "pos NAME" lines on its stdin: "pos NAME x y" with the screen
// point at the middle of the first control of that name that is shown, or "pos NAME none".
// "focus" answers "focus NAME" (the control with the keyboard focus, "-" for none), "text NAME"
// answers "text NAME TEXT", "editing NAME" answers "editing NAME 1" while that edit takes typing
// (else 0). "sel NAME" answers "sel NAME INDEX TEXT" for a combo or list (-1 - for none), "items
// NAME" answers "items NAME COUNT" (-1 for neither). "power" answers "power LEVEL STATE" of the
// first mouse page; "window CLASS" the middle of a shown top-level window of the class; "menupos
// NAME" the middle of an item of the open menu; "click NAME" sends that control's click
// notification; "choose NAME INDEX" chooses a shown combo's item as its drop list would and answers
// "choose NAME INDEX 1" (0 when it could not); "clicks NAME" answers "clicks NAME COUNT", the
// click notifications the window has had from controls of that name. "pos" and "rect" answer
// "none" until the window is shown and the control laid out in sight, and while a new layout is
// pending. "pos NAME#N" and "value NAME#N" take the N-th shown control of the name. "showings"
// answers "showings N", the showings the single-instance message has brought so far. The
// toolkit has no control dump, so tests find what to click and what it shows through this.
#pragma once

namespace shell {
class CorvaneApp;
}

namespace e2e {
void ServeControlPositions(shell::CorvaneApp& app);
}
