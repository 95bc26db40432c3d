// The main window's outline where a mask bounds only the clicks (Wayland):
// the window is transparent outside the outline and painted inside it.
#include "support/FormFixture.h"
#include "support/OutlinePixels.h"

#include "presentation/WindowSystem.h"

#include <QImage>

namespace {

class WaylandOutline : public FormFixture {
protected:
    void SetUp() override
    {
        WindowSystem::pretendWayland(true);
        FormFixture::SetUp();
    }
    void TearDown() override
    {
        FormFixture::TearDown();
        WindowSystem::pretendWayland(false);
    }
};

TEST_F(WaylandOutline, PaintsInsideTheOutlineOnly)
{
    ASSERT_TRUE(load());
    EXPECT_TRUE(form->testAttribute(Qt::WA_TranslucentBackground));
    const QImage image = form->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(631, 463));
    for (const PixelCase& c : kOutlinePixels) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(qAlpha(image.pixel(c.pixel)), c.inside ? 255 : 0);
    }
    // The background where no control lies is the window's own.
    EXPECT_EQ(image.pixel(8, 100), form->palette().color(QPalette::Window).rgba());
}

}  // namespace
