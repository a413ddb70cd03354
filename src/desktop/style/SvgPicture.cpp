/*
 * Renders SVG resources into pixmaps at the application's device pixel ratio, and reads their
 * natural size.
 */
#include "desktop/style/SvgPicture.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

namespace tav::shell {

QPixmap SvgPixmap(const QString& path, QSize size) {
    const qreal dpr = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    // The pixmap is cleared before the renderer is checked, so an unreadable resource still
    // returns a transparent picture.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) {
        return pixmap;
    }
    // Example: a 200 by 100 drawing in a 64 by 64 pixmap is drawn 64 by 32, starting 16 pixels
    // down.
    const QSizeF drawn = QSizeF(renderer.defaultSize()).scaled(QSizeF(size), Qt::KeepAspectRatio);
    const QRectF target((size.width() - drawn.width()) / 2.0,
                        (size.height() - drawn.height()) / 2.0, drawn.width(), drawn.height());
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, target);
    return pixmap;
}

QSize SvgSize(const QString& path) {
    QSvgRenderer renderer(path);
    return renderer.isValid() ? renderer.defaultSize() : QSize();
}

}  // namespace tav::shell
