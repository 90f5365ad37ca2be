#pragma once

#include <QString>
#include <QWidget>

namespace halvio {

class NetworkImage;

// The before-and-after comparison of a post: a 300 px row of two equal halves, "قبل" first in
// reading order (the right half in Arabic), "بعد" second; an empty address gives a grey half.
class BeforeAfterView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 300;

    BeforeAfterView(const QString& beforeAddress, const QString& afterAddress,
                    QWidget* parent = nullptr);

    // Null for an empty address.
    NetworkImage* beforeImage() const { return m_before; }
    NetworkImage* afterImage() const { return m_after; }
    QWidget* beforeHalf() const { return m_beforeHalf; }
    QWidget* afterHalf() const { return m_afterHalf; }

private:
    QWidget* makeHalf(const QString& address, bool before, NetworkImage** image);

    NetworkImage* m_before = nullptr;
    NetworkImage* m_after = nullptr;
    QWidget* m_beforeHalf = nullptr;
    QWidget* m_afterHalf = nullptr;
};

} // namespace halvio
