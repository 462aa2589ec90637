#include "e2e.h"

namespace cemenu::e2e {
namespace {

TEST(MenuOnATerminal, PickRedoAndConfirmWithRealKeys) {
    CourseFolder course;
    auto t = start_at_menu(cemenu_options(course.path()));
    EXPECT_EQ(t->text_at(3, 17, 3), "╔══");
    EXPECT_EQ(t->text_at(7, 20, 28), "A)   Tax Course Instructions");
    EXPECT_EQ(t->cell(7, 20).foreground, 0);
    EXPECT_EQ(t->cell(7, 20).background, 7);

    // A cursor key while picking: one beep, nothing picked.
    t->send(kUp);
    ASSERT_TRUE(t->wait_until([&] { return t->bells() == 1; }));
    t->settle(60);
    EXPECT_TRUE(menu_waiting(*t));
    EXPECT_EQ(t->text_at(20, 57, 1), " ");

    t->send("d");
    ASSERT_TRUE(t->wait_until([&] { return confirming(*t, "D"); })) << t->screen_text();

    // A cursor key and a letter while confirming: a beep each, nothing else.
    t->send(kDown);
    ASSERT_TRUE(t->wait_until([&] { return t->bells() == 2; }));
    t->send("a");
    ASSERT_TRUE(t->wait_until([&] { return t->bells() == 3; }));
    t->settle(60);
    EXPECT_TRUE(confirming(*t, "D"));

    // A lone Esc takes the pick back.
    t->send(kEsc);
    ASSERT_TRUE(t->wait_until([&] { return menu_waiting(*t); })) << t->screen_text();
    EXPECT_EQ(t->text_at(20, 57, 1), " ");
    EXPECT_EQ(t->text_at(22, 1, 80), std::string(80, ' '));

    t->send("e");
    ASSERT_TRUE(t->wait_until([&] { return confirming(*t, "E"); }));
    const std::size_t mark = t->output_size();
    t->send(kEnter);
    // The stand-in viewer ran for entry E and the menu is back.
    ASSERT_TRUE(t->wait_until([&] { return !course.read("standin.args").empty(); }));
    ASSERT_TRUE(t->wait_until([&] { return main_screen_back(*t, mark); })) << t->screen_text();
    EXPECT_NE(course.read("standin.input").find("SCHEDULE B - INTEREST"), std::string::npos);
    EXPECT_EQ(t->bells(), 3);
}

TEST(MenuOnATerminal, KeypadEnterConfirmsAndControlKeysAreOnlyKeys) {
    CourseFolder course;
    auto t = start_at_menu(cemenu_options(course.path()));
    // Ctrl-C, Ctrl-Z and Ctrl-\ are keys here: they beep and end nothing.
    for (const char* control : {"\x03", "\x1a", "\x1c"}) {
        const int bells = t->bells();
        t->send(control);
        ASSERT_TRUE(t->wait_until([&] { return t->bells() == bells + 1; })) << control;
    }
    EXPECT_EQ(t->wait_exit(100), -1);
    t->send("q");
    ASSERT_TRUE(t->wait_until([&] { return confirming(*t, "Q"); }));
    t->send("\x1bOM");  // keypad Enter in application keypad mode
    EXPECT_EQ(exit_code(t->wait_exit()), 0);
}

}  // namespace
}  // namespace cemenu::e2e
