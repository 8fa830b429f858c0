#pragma once

#include <QImage>
#include <QPageLayout>
#include <QPrinter>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The printer and settings chosen in the set-up dialog. A plain value: each job takes its own
// copy to the thread that prints it.
struct TPrinterChoice {
    // Empty: the system's default printer at the time of each print.
    QString printerName;
    // Not empty: print into this PDF file instead of a queue.
    QString outputFileName;
    // Invalid: the printer's own default page.
    QPageLayout pageLayout;
    std::optional<QPrinter::DuplexMode> duplex;
    std::optional<QPrinter::ColorMode> colorMode;
    // The job options the print dialog adds (name, value, name, value, ...).
    QStringList jobOptions;
};

// The program-wide printer: the choice made last, and the one kind of job the program prints, an
// image on one page. Everything that reaches the print system runs on the print thread; nothing
// touches it until the user acts.
class TPrinter {
public:
    // Called on the window thread with the job's failure, or an empty string once it printed.
    using Done = std::function<void(const QString& failure)>;

    const TPrinterChoice& Choice() const { return m_choice; }
    void SetChoice(const TPrinterChoice& choice) { m_choice = choice; }

    // Starts one job of one page: the image at the page's top-left corner, at the size it has on
    // a screen of imageDpi pixels per inch. Returns at once; the outcome comes within a few
    // seconds, also when the print system stops answering. Without `done`, a failure is shown in
    // the program's error box.
    void PrintImage(const QImage& image, int imageDpi = 96, Done done = {});

    // A printer for the set-up dialog, made on the calling thread with the current choice, and
    // the choice read back from it. Makes the calling thread ask the scheduler the settings
    // name now.
    std::unique_ptr<QPrinter> CreateDevice() const;
    void Choose(QPrinter& printer);

    static QString documentName();

private:
    TPrinterChoice m_choice;
};

TPrinter& Printer();
