// A sounding telemetry alarm leaves the current page, but never rebuilds the main page.
#include "pages/text/main_page.h"
#include "pages/text/pages.h"
#include "telemetry.h"
#include "test_platform.h"

#include <gtest/gtest.h>

TEST(TelemetryAlarmPage, LeavesOtherPagesButNotTheMainPageOrTelemetryPages)
{
    tp::reset();
    PAGE_Init();
    PAGE_ChangeByID(PAGEID_MAIN, 0);

    PAGE_PushByID(PAGEID_MENU, 0);
    PAGE_PushByID(PAGEID_TXMENU, 0);
    PAGE_ShowTelemetryAlarm();
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);

    PAGE_PushByID(PAGEID_TELEMMON, 0);
    PAGE_ShowTelemetryAlarm();
    EXPECT_EQ(PAGE_GetID(), PAGEID_TELEMMON);

    PAGE_Pop();
    PAGE_Pop();
    ASSERT_EQ(PAGE_GetID(), PAGEID_MAIN);
    ASSERT_EQ(PAGE_GetCurrentID(), PAGEID_MAIN);
    // Building the main page clears its state record: a mark in it shows whether it was rebuilt.
    PAGE_State<struct main_page>().battery = 12345;
    PAGE_ShowTelemetryAlarm();
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
    EXPECT_EQ(PAGE_State<struct main_page>().battery, 12345);
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    EXPECT_NE(PAGE_State<struct main_page>().battery, 12345);
}
