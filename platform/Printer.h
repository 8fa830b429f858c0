#pragma once

#include <QImage>
#include <memory>

class QPrinter;

// The program-wide printer: the print queue and settings chosen last, and the one kind of job the
// program prints, an image on one page. Nothing here touches the print system until the user acts.
class TPrinter {
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // The printer chosen last; the system's default printer until someone chooses another.
    // Throws EPrinter when the print system does not answer, as every later call into it
    // would hang for a minute.
    QPrinter& device();

    // One job of one page: the image at the page's top-left corner, at the size it has on a
    // screen of imageDpi pixels per inch. Throws EPrinter when the job cannot be printed.
    void PrintImage(const QImage& image, int imageDpi = 96);

    static QString documentName();

private:
    std::unique_ptr<QPrinter> m_printer;
};

TPrinter& Printer();
