#pragma once

#include <QWidget>

// The main window's backdrop: a painted picture that carries the status labels.
class Picture : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};
