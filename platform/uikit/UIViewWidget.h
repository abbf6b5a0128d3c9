#pragma once
// Internal: the widget classes that views draw with. A UIViewWidget<QLabel> is a QLabel (so
// Qt Designer properties apply to it) that paints its view's background and corners first and
// reports geometry changes and unclaimed mouse events to its view.

#include "UIView.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

class UIViewWidgetBase {
public:
    virtual ~UIViewWidgetBase() = default;
    UIView* uiView = nullptr;
};

template <class Base>
class UIViewWidget : public Base, public UIViewWidgetBase {
public:
    using Base::Base;

protected:
    void paintEvent(QPaintEvent* event) override {
        if (uiView) {
            QPainter painter(this);
            uiView->paintBackground(painter);
        }
        paintContent(event);
    }
    // What the widget draws over the background; by default the Qt class's own drawing.
    virtual void paintContent(QPaintEvent* event) { Base::paintEvent(event); }

    bool event(QEvent* event) override {
        const bool handled = Base::event(event);
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
                if (uiView) uiView->pullGeometryFromWidget();
                break;
            case QEvent::MouseButtonPress:
            case QEvent::MouseMove:
            case QEvent::MouseButtonRelease:
                if (uiView && uiView->handleWidgetEvent(event)) {
                    event->accept();
                    return true;
                }
                break;
            default:
                break;
        }
        return handled;
    }
};

using UIPlainWidget = UIViewWidget<QWidget>;
