/*
 * Assertions for control tests. One makes a named resource unavailable while a control is built
 * and compares the form's counts before and after. The others count pure black pixels along a
 * rectangle's top row and judge whether they look dotted.
 */
#include "tests/support/ControlChecks.h"

#include "platform/Exception.h"
#include "platform/Form.h"
#include "platform/Resources.h"

#include <QImage>
#include <QtTest>

void verifyNotCreatedWithout(TForm* form, const QString& resource,
                             const std::function<void()>& make) {
    const int components = form->ComponentCount();
    const int controls = form->ControlCount();
    Resources::SetMissingForTesting({resource});

    QString message;
    try {
        make();
    } catch (const EResNotFound& error) {
        // If make throws nothing, message stays empty and the comparison below fails.
        message = error.Message();
    }
    Resources::SetMissingForTesting({});

    QCOMPARE(message, QStringLiteral("Resource %1 not found").arg(resource));
    QCOMPARE(form->ComponentCount(), components);
    QCOMPARE(form->ControlCount(), controls);
}

int blackOnTopEdge(const QImage& shot, const QRect& control) {
    int black = 0;
    for (int x = control.left(); x <= control.right(); ++x)
        black += shot.pixel(x, control.top()) == qRgb(0, 0, 0);
    return black;
}

void verifyDottedTopEdge(const QImage& shot, const QRect& control) {
    const int black = blackOnTopEdge(shot, control);
    const QByteArray seen = QByteArray::number(black) + " of " +
                            QByteArray::number(control.width()) + " black on the top edge";
    // At width 40, 10 to 39 black pixels pass, while 9 is too few and 40 is a solid line.
    QVERIFY2(black >= control.width() / 4, seen.constData());
    QVERIFY2(black < control.width(), seen.constData());
}
