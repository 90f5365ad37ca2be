// The personal tools of the main menu's tool tiles, opened over the caller.
#include "app/home/app_services.h"
#include "app/home/home_screens.h"
#include "app/quran/quran_page.h"
#include "app/tools/age_calculator_page.h"
#include "app/tools/calculator_page.h"
#include "app/tools/prayer_times_page.h"
#include "app/tools/tasbeeh_page.h"
#include "app/tools/world_clocks_page.h"
#include "app/tools/zakat_calculator_page.h"
#include "platform/tools/quran_text_client.h"
#include "platform/ui/navigator.h"

using namespace Qt::StringLiterals;

namespace halvio {

// Picks the tool by its visible Arabic label, compared whole. A label reworded in the menu must be
// changed here too, or its tile ends at the "not available" notice.
void HomeScreens::openPersonalTool(QWidget* from, const QString& label) {
    if (!from)
        return;
    QWidget* page = nullptr;
    if (label == u"آلة حاسبة"_s) {
        page = new CalculatorPage;
    } else if (label == u"القرآن الكريم"_s) {
        QuranPage::Options options;
        // This page and the prayer times page borrow the text client from the root, so both are
        // tied to its life. The other tools use nothing of the root and are created plain.
        options.client = &m_root.quranText();
        page = m_root.keepAliveWith(new QuranPage(options));
    } else if (label == u"حساب زكاة المال"_s) {
        page = new ZakatCalculatorPage;
    } else if (label == u"التسبيح والذكر"_s) {
        page = new TasbeehPage;
    } else if (label == u"ساعات توقيت عالمية"_s) {
        page = new WorldClocksPage;
    } else if (label == u"حاسبة العمر"_s) {
        page = new AgeCalculatorPage;
    } else if (label == u"أوقات الصلاة"_s) {
        page = m_root.keepAliveWith(new PrayerTimesPage(m_root.quranText()));
    }
    // No label matched. The notice shows the label it was given, and nothing is pushed.
    if (!page) {
        showNotAvailable(from, label);
        return;
    }
    Navigator::of(from).push(page);
}

} // namespace halvio
