/*
 * Checks TGKScreenInfo and the message helpers against replaceable platform hooks.
 * SetMonitorProvider installs a function that returns monitor descriptions, which TGKScreenInfo
 * copies when it is constructed. SetFrontEnd installs the object that ShowMessageBox and the
 * cursor helpers call. Each test resets the provider or front end to null, so later tests see no
 * monitors and messages go to standard error.
 */
#include "Utils/MessageBox.h"
#include "Utils/LocaleFormat.h"
#include "Utils/ScreenInfo.h"

#include "Platform/Screen.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace OrvoStore;

namespace {

Platform::TMonitorDescription Monitor(std::uint32_t w, std::uint32_t h, std::uint32_t dpi, std::uint32_t bits,
                                      std::uint32_t hz, const std::string& name)
{
    Platform::TMonitorDescription m;
    m.Width = w;
    m.Height = h;
    m.DPI = dpi;
    m.BitsPerPixel = bits;
    m.Frequency = hz;
    m.Name = name;
    return m;
}

// Installs a provider that returns a copy of the given monitors, and resets the provider to null
// when the scope ends.
struct TProviderScope {
    explicit TProviderScope(std::vector<Platform::TMonitorDescription> monitors)
    {
        Platform::SetMonitorProvider([monitors] { return monitors; });
    }
    ~TProviderScope() { Platform::SetMonitorProvider(nullptr); }
};

// A front end that records what it is asked and answers a fixed button.
class TRecordingFrontEnd : public Platform::IFrontEnd {
public:
    // Keeps the last message and always answers IDRETRY, whatever buttons the flags ask for.
    int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) override
    {
        Text = text;
        Caption = caption;
        Flags = flags;
        return Platform::IDRETRY;
    }
    bool BrowseFolder(const std::string&, std::string&) override { return true; }
    // Each cursor change is appended, so the order of calls can be checked.
    void SetWaitCursor(bool waiting) override { Cursor.push_back(waiting); }

    std::string Text, Caption;
    unsigned Flags = 0;
    std::vector<bool> Cursor;
};

} // namespace

TEST(ScreenInfo, NoDisplayMeansNoMonitors)
{
    // With no provider there are no monitors, and even index 0 is out of range.
    Platform::SetMonitorProvider(nullptr);
    TGKScreenInfo screens;
    EXPECT_EQ(screens.MonitorCount(), 0);
    EXPECT_THROW(screens.GetMonitorDPI(0), std::out_of_range);
}

TEST(ScreenInfo, SnapshotOfTheMonitors)
{
    TProviderScope scope({Monitor(1920, 1080, 96, 32, 60, "DELL U2415"), Monitor(1280, 1024, 120, 16, 75, "Second")});
    TGKScreenInfo screens;
    ASSERT_EQ(screens.MonitorCount(), 2);
    EXPECT_EQ(screens.GetMonitorDPI(0), 96u);
    EXPECT_EQ(screens.GetMonitorDPI(1), 120u);
    EXPECT_EQ(screens.GetMonitorWidth(1), 1280u);
    EXPECT_EQ(screens.GetMonitorHeight(1), 1024u);
    EXPECT_EQ(screens.GetMonitorBitsPerPixel(0), 32u);
    EXPECT_EQ(screens.GetMonitorFrequency(1), 75u);
    EXPECT_EQ(screens.GetMonitorName(0), "DELL U2415");
    // The resolution text is width, " x ", then height.
    EXPECT_EQ(screens.GetResolution(0), "1920 x 1080");
    EXPECT_THROW(screens.GetMonitorName(2), std::out_of_range);
    // Both an index past the end and a negative index raise std::out_of_range.
    EXPECT_THROW(screens.GetMonitorName(-1), std::out_of_range);

    // Taken when made: a later change of the monitors does not alter it.
    Platform::SetMonitorProvider(nullptr);
    // The count stays 2 after the provider is removed, because the descriptions were copied when
    // the object was made.
    EXPECT_EQ(screens.MonitorCount(), 2);
}

TEST(ScreenInfo, NumberOfColoursTexts)
{
    struct Case {
        std::uint32_t bits;
        char separator;
        const char* text;
    } cases[] = {
        {32, ',', "16,8 milioni di colori"},  // 32 counts as 24
        {24, '.', "16.8 milioni di colori"},
        {30, ',', "1073,7 milioni di colori"},
        {20, ',', "1,0 milioni di colori"},    // 1,048,576: just above a million
        {19, ',', "524288 colori"},
        {16, ',', "65536 colori"},
        {8, ',', "256 colori"},
        {1, ',', "2 colori"},
    };
    std::vector<Platform::TMonitorDescription> monitors;
    for (const Case& c : cases)
        monitors.push_back(Monitor(800, 600, 96, c.bits, 60, "m"));
    TProviderScope scope(monitors);
    TGKScreenInfo screens;
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
        EXPECT_EQ(screens.GetNumberOfColorsAsString(i, cases[i].separator), cases[i].text) << cases[i].bits;
    // Without a separator: the one of the program's locale helper.
    EXPECT_EQ(screens.GetNumberOfColorsAsString(0), "16" + UserLocaleFormat().DecimalSeparator + "8 milioni di colori");
}

TEST(MessageBox, GoesThroughTheFrontEndInUse)
{
    auto recorder = std::make_shared<TRecordingFrontEnd>();
    Platform::SetFrontEnd(recorder);
    // CaptionAttenzione supplies the caption text "ATTENZIONE", checked below.
    const int answer = ShowMessageBox("Impossibile proseguire", CaptionAttenzione,
                                      Platform::MB_RETRYCANCEL | Platform::MB_ICONWARNING);
    ShowWaitCursor();
    RestoreCursor();
    Platform::SetFrontEnd(nullptr);

    EXPECT_EQ(answer, Platform::IDRETRY);
    EXPECT_EQ(recorder->Text, "Impossibile proseguire");
    EXPECT_EQ(recorder->Caption, "ATTENZIONE");
    EXPECT_EQ(recorder->Flags, Platform::MB_RETRYCANCEL | Platform::MB_ICONWARNING);
    // ShowWaitCursor passes true and RestoreCursor passes false, in that order.
    EXPECT_EQ(recorder->Cursor, (std::vector<bool>{true, false}));
    EXPECT_STREQ(CaptionInformazione, "INFORMAZIONE");
    EXPECT_STREQ(CaptionErrore, "ERRORE");

    // Back on the console: the default button answers.
    testing::internal::CaptureStderr();
    // With no front end, MB_OK's button IDOK is returned and the message text goes to standard
    // error.
    EXPECT_EQ(ShowMessageBox("Errore grave", CaptionErrore, Platform::MB_OK | Platform::MB_ICONERROR),
              Platform::IDOK);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Errore grave"), std::string::npos);
}
