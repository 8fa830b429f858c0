// The yardstick for the start-up benchmark: a bare Qt Widgets program that creates the same
// seven windows as the console (a launcher with a menu bar and six buttons, six hidden
// frameless 594 x 358 windows) and shows the first.

#include <QApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <array>
#include <memory>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget launcher;
    launcher.setWindowTitle(QStringLiteral("Bare Seven Windows"));
    auto* layout = new QVBoxLayout(&launcher);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QMenuBar(&launcher);
    for (const char* title : {"&File", "Simulation", "&Sound", "&Help"})
        bar->addMenu(QString::fromLatin1(title))->addAction(QStringLiteral("Item"));
    layout->setMenuBar(bar);
    auto* row = new QWidget(&launcher);
    row->setFixedSize(309, 33);
    for (int i = 0; i < 6; ++i)
        (new QPushButton(QStringLiteral("Button"), row))->setGeometry(52 * i, 0, 49, 33);
    layout->addWidget(row);
    std::array<std::unique_ptr<QWidget>, 6> panels;
    for (auto& panel : panels) {
        panel = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
        panel->setFixedSize(594, 358);
        panel->winId();
    }
    launcher.move(204, 110);
    launcher.show();
    return app.exec();
}
