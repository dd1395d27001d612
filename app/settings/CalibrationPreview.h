#pragma once

#include "printing/CalibrationPage.h"

#include <QString>
#include <QWidget>
#include <optional>

// The calibration page on screen, the whole printable area fitted into the
// widget; or, when the values cannot make a page, why not.
class CalibrationPreview : public QWidget {
    Q_OBJECT
public:
    explicit CalibrationPreview(QWidget* parent = nullptr);

    void setPage(const CalibrationPage& page);
    void setProblem(const QString& text);
    const std::optional<CalibrationPage>& page() const { return m_page; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<CalibrationPage> m_page;
    QString m_problem;
};
