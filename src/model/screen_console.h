// The screen operations, shared by every console: they only change the
// cell model. How (and when) the model reaches a display is the subclass's.
#pragma once

#include "model/console.h"
#include "model/screen.h"

namespace cemenu {

class ScreenConsole : public Console {
public:
    void SETPOS(int row, int col) override { screen_.set_position(row, col); }
    void SETCOLORS(int foreground, int background) override {
        screen_.set_colours(foreground, background);
    }
    void PUTTEXT(std::string_view text) override { screen_.put_text(text); }
    void PUTLINE(std::string_view text) override { screen_.put_line(text); }
    void CLEARSCREEN() override { screen_.clear(); }
    void SETCURSOR(bool visible) override { screen_.set_cursor_visible(visible); }
    int CURCOL() override { return screen_.col(); }

    const Screen& screen() const { return screen_; }

protected:
    Screen screen_;
};

}  // namespace cemenu
