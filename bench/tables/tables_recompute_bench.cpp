// The tables page with a 100 by 100 sheet: 5,000 plain numbers and 5,000 formulas (references
// with arithmetic, SUM ranges over a column block, and a chain down one column). Each round
// changes one number through the grid's model, which recomputes the whole sheet, and repaints
// the grid; the time runs from the edit until that repaint has ended.
#include "app/tables/tables_page.h"
#include "app/tables/tables_sheet_model.h"
#include "platform/store/box.h"
#include "platform/ui/interface_thread_painting.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QUuid>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    const int rounds = argc > 1 ? std::max(5, atoi(argv[1])) : 60;
    halvio::TablesPage::Options options;
    options.box =
        &halvio::Box::open(u"bench_tables_"_s + QUuid::createUuid().toString(QUuid::Id128));
    halvio::TablesPage page(std::move(options));
    page.resize(1400, 900);
    page.show();
    halvio::TablesSheetModel* model = page.model();
    const int n = 100;
    std::vector<QStringList> cells(n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            QString text;
            const QString col = halvio::TablesFormulaEngine::_columnLabel(c);
            if (c % 2 == 0)
                text = QString::number(r * n + c);
            else if (c == 1)
                // A chain down column B: each cell reads the one below.
                text = r + 1 < n ? u"=B%1+1"_s.arg(r + 2) : u"=A%1"_s.arg(r + 1);
            else if (c % 4 == 1)
                text = u"=SUM(%1%2:%1%3)"_s.arg(halvio::TablesFormulaEngine::_columnLabel(c - 1))
                           .arg(std::max(1, r - 8))
                           .arg(r + 1);
            else
                // One arg() call: chained, "%3%2" would become "%31" after the row.
                text = u"=%1%2*2+%3%2"_s.arg(halvio::TablesFormulaEngine::_columnLabel(c - 1),
                                             QString::number(r + 1),
                                             halvio::TablesFormulaEngine::_columnLabel(c - 3));
            cells[size_t(r)].append(text);
        }
    model->reset(n, n, cells);
    // Every formula of this sheet has a number: a formula shown empty would time no work.
    int numbers = 0;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (model->engine().isFormula(r, c) &&
                halvio::TablesFormulaEngine::readNumber(model->engine().computed(r, c)))
                ++numbers;
    if (numbers != n * n / 2) {
        std::fprintf(stderr, "%d of %d formulas have a number\n", numbers, n * n / 2);
        return 1;
    }
    auto* view = page.findChild<QTableView*>(u"tablesGrid"_s);
    app.processEvents();
    QList<double> ms;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        model->setData(model->index(99, 0), QString::number(i), Qt::EditRole);
        view->viewport()->repaint();
        ms.append(double(t.nsecsElapsed()) / 1e6);
        app.processEvents();
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms.at(qsizetype(q * double(ms.size() - 1) + 0.5)); };
    QFile loadavg(u"/proc/loadavg"_s);
    const QByteArray load =
        loadavg.open(QIODevice::ReadOnly) ? loadavg.readAll().split(' ').mid(0, 3).join(' ') : "?";
    std::printf("tables 100x100, 5000 formulas: edit -> recomputed and repainted: median %.2f ms, "
                "p95 %.2f ms, max %.2f ms (%d rounds), load average %s\n",
                at(0.5), at(0.95), ms.last(), rounds, load.constData());
    return 0;
}
