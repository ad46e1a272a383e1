// Button events and the handler chain: press, release, long press, priority and ownership.
#include "buttons.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr u32 DOWN = 0x4000;
constexpr u32 UP = 0x8000;
constexpr unsigned ALL_EVENTS = BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS;
// Bits above the eighteen buttons: no other registration in the process can share them,
// so tests of the non-priority tail are not disturbed by handlers other tests left behind.
constexpr u32 SPARE1 = 1u << 24;
constexpr u32 SPARE2 = 1u << 25;

struct Event {
    int who;
    u32 buttons;
    unsigned flags;
    u32 at;  // ms after the test began
    bool operator==(const Event &) const = default;
};
void PrintTo(const Event &e, std::ostream *os)
{
    *os << "#" << e.who << " buttons " << std::hex << e.buttons << " flags " << e.flags << std::dec << " at " << e.at;
}

std::vector<Event> events;
u32 t0;

struct Handler {
    int who;
    unsigned consumes;  // event kinds this handler consumes; it declines the others
    buttonAction_t action{};
};

unsigned record(u32 buttons, unsigned flags, void *data)
{
    const Handler *h = static_cast<const Handler *>(data);
    events.push_back({h->who, buttons, flags, tp::now_ms() - t0});
    return (flags & h->consumes) ? 1 : 0;
}

class ButtonTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        tp::set_buttons(0);
        BUTTON_Handler();  // whatever an earlier test held is released now
        events.clear();
        tp::clear_console();
        t0 = tp::now_ms();
    }
    void TearDown() override
    {
        tp::set_buttons(0);
        BUTTON_Handler();
        for (Handler &h : handlers)
            BUTTON_UnregisterCallback(&h.action);
    }
    void reg(Handler &h, u32 mask, unsigned flags) { BUTTON_RegisterCallback(&h.action, mask, flags, record, &h); }
    // One event-loop pass per millisecond, as after every tick.
    static void run(u32 ms)
    {
        for (u32 i = 0; i < ms; i++) {
            tp::advance_ms(1);
            BUTTON_Handler();
        }
    }
    static u32 elapsed() { return tp::now_ms() - t0; }

    Handler handlers[4] = {{1, ALL_EVENTS}, {2, ALL_EVENTS}, {3, ALL_EVENTS}, {4, ALL_EVENTS}};
};

}  // namespace

TEST_F(ButtonTest, ShortPressGivesOnePressAndOneRelease)
{
    reg(handlers[0], DOWN, ALL_EVENTS | BUTTON_PRIORITY);
    tp::set_buttons(DOWN);
    run(1);
    run(299);
    tp::set_buttons(0);
    run(600);
    EXPECT_EQ(events, (std::vector<Event>{{1, DOWN, BUTTON_PRESS, 1}, {1, DOWN, BUTTON_RELEASE, 301}}));
}

TEST_F(ButtonTest, HoldingRepeatsLongPressesEvery100ms)
{
    reg(handlers[0], DOWN, ALL_EVENTS | BUTTON_PRIORITY);
    tp::set_buttons(DOWN);
    run(1);  // pressed at 1
    run(799);
    tp::set_buttons(0);
    run(1);
    const std::vector<Event> expected = {
        {1, DOWN, BUTTON_PRESS, 1},       {1, DOWN, BUTTON_LONGPRESS, 502}, {1, DOWN, BUTTON_LONGPRESS, 602},
        {1, DOWN, BUTTON_LONGPRESS, 702}, {1, DOWN, BUTTON_RELEASE | BUTTON_HAD_LONGPRESS, 801},
    };
    EXPECT_EQ(events, expected);

    // When the loop runs only every 5 ms the first long press comes on the first pass after 500 ms.
    events.clear();
    t0 = tp::now_ms();
    tp::set_buttons(DOWN);
    BUTTON_Handler();
    for (int i = 0; i < 110; i++) {
        tp::advance_ms(5);
        BUTTON_Handler();
    }
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[1], (Event{1, DOWN, BUTTON_LONGPRESS, 505}));
}

TEST_F(ButtonTest, InterruptLongPressLastsUntilTheNextPress)
{
    reg(handlers[0], DOWN, ALL_EVENTS | BUTTON_PRIORITY);
    tp::set_buttons(DOWN);
    run(550);
    BUTTON_InterruptLongPress();
    run(450);
    tp::set_buttons(0);
    run(10);
    EXPECT_EQ(events, (std::vector<Event>{{1, DOWN, BUTTON_PRESS, 1},
                                          {1, DOWN, BUTTON_LONGPRESS, 502},
                                          {1, DOWN, BUTTON_RELEASE | BUTTON_HAD_LONGPRESS, 1001}}));

    // Interrupted before any long press: the release is a plain one; the next press repeats again.
    events.clear();
    tp::set_buttons(DOWN);
    run(100);
    BUTTON_InterruptLongPress();
    run(700);
    tp::set_buttons(0);
    run(1);
    tp::set_buttons(DOWN);
    run(600);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].flags, (unsigned)BUTTON_RELEASE);
    EXPECT_EQ(events[2].flags, (unsigned)BUTTON_PRESS);
    EXPECT_EQ(events[3].flags, (unsigned)BUTTON_LONGPRESS);
}

TEST_F(ButtonTest, SecondButtonDuringALongPressIsNotReported)
{
    reg(handlers[0], DOWN | UP, ALL_EVENTS | BUTTON_PRIORITY);
    tp::set_buttons(DOWN);
    run(550);
    tp::set_buttons(DOWN | UP);
    run(200);
    tp::set_buttons(0);
    run(1);
    std::vector<u32> pressed, longpressed;
    for (const Event &e : events) {
        if (e.flags == BUTTON_PRESS)
            pressed.push_back(e.buttons);
        if (e.flags == BUTTON_LONGPRESS)
            longpressed.push_back(e.buttons);
    }
    EXPECT_EQ(pressed, std::vector<u32>{DOWN});
    EXPECT_EQ(longpressed, (std::vector<u32>{DOWN, DOWN, DOWN}));  // still the first button's
    EXPECT_EQ(events.back(), (Event{1, DOWN | UP, BUTTON_RELEASE | BUTTON_HAD_LONGPRESS, 751}));
}

TEST_F(ButtonTest, ReleaseGoesOnlyToThePressConsumer)
{
    Handler &presser = handlers[0];
    Handler &watcher = handlers[1];
    presser.consumes = BUTTON_PRESS;  // declines releases, so it stays the press owner
    watcher.consumes = 0;
    reg(presser, DOWN | SPARE1, ALL_EVENTS | BUTTON_PRIORITY);
    reg(watcher, DOWN | SPARE1, ALL_EVENTS | BUTTON_PRIORITY);  // ahead of the presser

    tp::set_buttons(DOWN);
    run(100);
    tp::set_buttons(0);
    run(1);
    EXPECT_EQ(events, (std::vector<Event>{{2, DOWN, BUTTON_PRESS, 1},
                                          {1, DOWN, BUTTON_PRESS, 1},
                                          {1, DOWN, BUTTON_RELEASE, 101}}));

    // Nobody consumes the next press: its release is offered to the earlier owner alone.
    events.clear();
    presser.consumes = 0;
    tp::set_buttons(SPARE1);
    run(100);
    tp::set_buttons(0);
    run(1);
    EXPECT_EQ(events, (std::vector<Event>{{2, SPARE1, BUTTON_PRESS, 102},
                                          {1, SPARE1, BUTTON_PRESS, 102},
                                          {1, SPARE1, BUTTON_RELEASE, 202}}));
    presser.consumes = BUTTON_PRESS;

    // Once unregistered, the owner gets nothing, and nobody else gets the release.
    events.clear();
    tp::set_buttons(DOWN);
    run(10);
    BUTTON_UnregisterCallback(&presser.action);
    BUTTON_UnregisterCallback(&presser.action);  // not in the chain: nothing happens
    tp::set_buttons(0);
    run(1);
    EXPECT_EQ(events, (std::vector<Event>{{2, DOWN, BUTTON_PRESS, 203}, {1, DOWN, BUTTON_PRESS, 203}}));
}

TEST_F(ButtonTest, PriorityHandlersRunFirstLastRegisteredFirst)
{
    for (Handler &h : handlers)
        h.consumes = 0;
    reg(handlers[0], SPARE1, BUTTON_PRESS);
    reg(handlers[1], SPARE1, BUTTON_PRESS | BUTTON_PRIORITY);
    reg(handlers[2], SPARE1, BUTTON_PRESS);
    reg(handlers[3], SPARE1, BUTTON_PRESS | BUTTON_PRIORITY);
    auto order = [] {
        events.clear();
        tp::set_buttons(SPARE1);
        run(1);
        tp::set_buttons(0);
        run(1);
        std::vector<int> who;
        for (const Event &e : events)
            who.push_back(e.who);
        return who;
    };
    EXPECT_EQ(order(), (std::vector<int>{4, 2, 1, 3}));

    // A consumer ends the walk.
    handlers[1].consumes = BUTTON_PRESS;
    EXPECT_EQ(order(), (std::vector<int>{4, 2}));
    handlers[1].consumes = 0;

    // Registering again moves the record; it is never in the chain twice.
    reg(handlers[1], SPARE1, BUTTON_PRESS);                    // to the tail
    EXPECT_EQ(order(), (std::vector<int>{4, 1, 3, 2}));
    reg(handlers[2], SPARE1, BUTTON_PRESS | BUTTON_PRIORITY);  // to the head
    EXPECT_EQ(order(), (std::vector<int>{3, 4, 1, 2}));
    reg(handlers[2], SPARE1, BUTTON_PRESS | BUTTON_PRIORITY);
    EXPECT_EQ(order(), (std::vector<int>{3, 4, 1, 2}));
    reg(handlers[0], SPARE2, BUTTON_PRESS);                    // new mask: no longer offered
    EXPECT_EQ(order(), (std::vector<int>{3, 4, 2}));
}

TEST_F(ButtonTest, OverlappingRegistrationWarns)
{
    struct Step {
        int handler;
        u32 mask;
        unsigned flags;
        const char *warning;  // nullptr: none expected
    } steps[] = {
        {0, SPARE1 | SPARE2, BUTTON_PRESS, nullptr},
        {1, SPARE1, BUTTON_PRESS | BUTTON_RELEASE, "WARNING: Button 01000000 with flags 3 is already assigned\n"},
        {2, SPARE1, BUTTON_LONGPRESS, nullptr},                    // no event kind in common
        {3, SPARE1, BUTTON_PRESS | BUTTON_PRIORITY, nullptr},      // priority never warns
        {3, 1u << 26, BUTTON_PRESS | BUTTON_PRIORITY, nullptr},
        {2, 1u << 26, BUTTON_PRESS, nullptr},                      // shares only with a priority one
        {0, SPARE1 | (1u << 26), BUTTON_PRESS | BUTTON_LONGPRESS,  // moved to the tail: one per match
         "WARNING: Button 05000000 with flags 5 is already assigned\n"
         "WARNING: Button 05000000 with flags 5 is already assigned\n"},
    };
    for (const Step &s : steps) {
        tp::clear_console();
        reg(handlers[s.handler], s.mask, s.flags);
        EXPECT_EQ(tp::console(), s.warning ? s.warning : "") << std::hex << s.mask;
    }
}
