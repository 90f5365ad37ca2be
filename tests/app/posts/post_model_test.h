#pragma once

#include <QObject>

// Post::fromMap, toMap and copyWith on real-shaped rows, and the one type mapping.
class PostModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsFields_data();
    void readsFields();
    void refusesWrongKinds_data();
    void refusesWrongKinds();
    void typeMapping_data();
    void typeMapping();
    void feedRows_data();
    void feedRows();
    void writtenMapReadsBack();
    void copyWithKeepsWhatIsNotGiven();
    void malformedRowIsSkipped();
    void inlineLinks_data();
    void inlineLinks();
};
