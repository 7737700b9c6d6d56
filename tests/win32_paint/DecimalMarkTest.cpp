// The coordinate line on the map uses the decimal mark of the user's regional
// settings.
#include <gtest/gtest.h>

#include <string>

#include "map/uMapLabels.h"
#include "PaintFixture.h"
#include "uGdiObjects.h"
#include "uHaloText.h"
#include "uViewerFont.h"

namespace {

// Sets the user's decimal mark for one scope.
class TUserDecimalMark {
public:
    // Construct it before anything is painted: the mark holds from here until the object goes out
    // of scope.
    explicit TUserDecimalMark(const wchar_t* mark)
    {
        // The old mark is read before the new one is written; the other way round the destructor
        // would put back the test's own mark.
        GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, saved_, 8);
        // A constructor cannot return a result, so a refused write is kept here and the test
        // asserts Set() before it paints.
        set_ = SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, mark) != FALSE;
    }
    ~TUserDecimalMark() { SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, saved_); }
    // A copy would write the saved mark back a second time, possibly in the middle of another
    // scope.
    TUserDecimalMark(const TUserDecimalMark&) = delete;
    TUserDecimalMark& operator=(const TUserDecimalMark&) = delete;
    bool Set() const { return set_; }

private:
    wchar_t saved_[8] = {};
    bool set_ = false;
};

// The frame of f with the coordinate line drawn by hand as text instead.
void PaintWithLine(TPaintFixture& f, const std::u16string& text)
{
    // The viewer's own line must be off, or both texts would lie on top of each other.
    f.s.Options.ShowCoords = false;
    f.Paint();
    const TMapColors colors = BuildMapColors(false);
    const TSelection font(f.frame.DC(), ViewerFont(f.s));
    const TTextStyle style(f.frame.DC(), colors.TextColor);
    // Font, colours, halo and the place (x = 20 + 8 = 28, y = 8) must equal the viewer's own,
    // since the frames are compared pixel by pixel.
    DrawHaloText(f.frame.DC(), f.MapR().Left + 8, 8, text, colors.TextColor, colors.HaloColor, f.s.Dpi);
}

bool SameFrames(const TTestFrame& a, const TTestFrame& b)
{
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            if (a.At(x, y) != b.At(x, y)) return false;
    return true;
}

}  // namespace

TEST(DecimalMark, TheCoordinateLineFollowsTheUsersSetting)
{
    for (const wchar_t* mark : {L",", L"."}) {
        const TUserDecimalMark user(mark);
        ASSERT_TRUE(user.Set());
        TPaintFixture painted, byHand, otherMark;
        for (TPaintFixture* f : {&painted, &byHand, &otherMark}) f->AddPhotoAt(30, 20);
        painted.s.Options.ShowCoords = true;
        painted.Paint();
        const char16_t own = static_cast<char16_t>(mark[0]), other = own == u',' ? u'.' : u',';
        PaintWithLine(byHand, CoordinateLineText(byHand.s, own));
        PaintWithLine(otherMark, CoordinateLineText(otherMark.s, other));
        EXPECT_TRUE(SameFrames(painted.frame, byHand.frame)) << "mark " << static_cast<char>(own);
        // Guards the check above: without it, equal frames could also mean that the mark makes no
        // visible difference.
        EXPECT_FALSE(SameFrames(painted.frame, otherMark.frame)) << "mark " << static_cast<char>(own);
    }
}
