/*
 * Paints one dusk landscape from vector shapes and uses it for both the banner and the window
 * icon. DrawMoor lays the scene down from back to front, with Ridge building the bands of hills,
 * and takes its measures as fractions of the size, so a wide banner and a square icon share the
 * code. DrawBanner adds the title on top; DrawAppIcon clips the scene to rounded corners and
 * repeats it for several sizes.
 */
#include "artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

// A band of hills across the picture: y is the height of the ridge at each of the
// control points, as fractions of the picture's height.
QPainterPath Ridge(QSizeF size, std::initializer_list<double> heights) {
  QPainterPath path(QPointF(0, size.height()));
  // The heights are spread evenly from the left edge to the right: seven of them across 420 pixels
  // lie 70 apart. At least two are needed to have a gap between them.
  const double step = size.width() / double(heights.size() - 1);
  double x = 0;
  QPointF last(0, *heights.begin() * size.height());
  path.lineTo(last);
  for (double h : heights) {
    const QPointF point(x, h * size.height());
    // The first height is already reached by the straight line up the left edge. A curve's control
    // points are level with its two ends, so neighbouring curves meet without a kink.
    if (x > 0)
      path.cubicTo(QPointF(last.x() + step / 2, last.y()), QPointF(point.x() - step / 2, point.y()), point);
    last = point;
    x += step;
  }
  path.lineTo(size.width(), size.height());
  path.closeSubpath();
  return path;
}

void DrawMoor(QPainter& p, QSizeF size) {
  QLinearGradient sky(0, 0, 0, size.height());
  sky.setColorAt(0.0, QColor(24, 28, 64));
  sky.setColorAt(0.55, QColor(122, 78, 112));
  sky.setColorAt(1.0, QColor(236, 156, 92));
  p.fillRect(QRectF(QPointF(0, 0), size), sky);

  const QPointF moon(size.width() * 0.86, size.height() * 0.24);
  const double r = size.height() * 0.11;
  QRadialGradient glow(moon, r * 3.5);
  glow.setColorAt(0.0, QColor(255, 244, 214, 120));
  glow.setColorAt(1.0, QColor(255, 244, 214, 0));
  // Holds for all the shapes below; a pen would outline them.
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawEllipse(moon, r * 3.5, r * 3.5);
  p.setBrush(QColor(252, 240, 206));
  p.drawEllipse(moon, r, r);

  p.setBrush(QColor(70, 54, 82));
  p.drawPath(Ridge(size, {0.62, 0.55, 0.6, 0.5, 0.58, 0.52, 0.6}));
  p.setBrush(QColor(44, 38, 58));
  p.drawPath(Ridge(size, {0.74, 0.7, 0.66, 0.72, 0.68, 0.76, 0.7}));

  // A ruined tower on the near ridge.
  const double unit = size.height() / 100.0;
  // Both directions of the tower are measured in hundredths of the height, so it keeps its shape
  // in a wide picture: at 150 pixels a unit is 1.5 and the tower is 57 tall.
  const QPointF base(size.width() * 0.2, size.height() * 0.72);
  QPainterPath tower;
  tower.moveTo(base + QPointF(-5 * unit, 2 * unit));
  tower.lineTo(base + QPointF(-4 * unit, -30 * unit));
  tower.lineTo(base + QPointF(-4.5 * unit, -34 * unit));
  tower.lineTo(base + QPointF(-2 * unit, -34 * unit));
  tower.lineTo(base + QPointF(-1.5 * unit, -31 * unit));
  tower.lineTo(base + QPointF(1 * unit, -36 * unit));
  tower.lineTo(base + QPointF(4.5 * unit, -33 * unit));
  tower.lineTo(base + QPointF(4 * unit, -29 * unit));
  tower.lineTo(base + QPointF(5.5 * unit, 2 * unit));
  tower.closeSubpath();
  p.setBrush(QColor(28, 24, 38));
  p.drawPath(tower);
  p.setBrush(QColor(255, 206, 120));
  p.drawRect(QRectF(base + QPointF(-0.8 * unit, -22 * unit), QSizeF(1.6 * unit, 3 * unit)));

  p.setBrush(QColor(20, 18, 28));
  p.drawPath(Ridge(size, {0.9, 0.86, 0.88, 0.84, 0.9, 0.87, 0.85}));
}

}  // namespace

QPixmap DrawBanner(QSize size) {
  QPixmap pixmap(size);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  DrawMoor(p, size);

  QFont font(QStringLiteral("DejaVu Serif"));
  font.setPixelSize(size.height() / 5);
  font.setBold(true);
  font.setLetterSpacing(QFont::PercentageSpacing, 112);
  p.setFont(font);
  // Between the tower and the moon.
  const QRectF title(size.width() * 0.22, size.height() * 0.08, size.width() * 0.56, size.height() * 0.4);
  // The dark copy goes first, two pixels right and down, so the light text lies over its own
  // shadow.
  p.setPen(QColor(0, 0, 0, 140));
  p.drawText(title.translated(2, 2), Qt::AlignCenter | Qt::TextDontClip, QStringLiteral("Quenmoor"));
  p.setPen(QColor(250, 236, 200));
  p.drawText(title, Qt::AlignCenter | Qt::TextDontClip, QStringLiteral("Quenmoor"));
  return pixmap;
}

QIcon DrawAppIcon() {
  QIcon icon;
  for (int side : {16, 32, 48, 64, 128}) {
    QPixmap pixmap(side, side);
    // The corners outside the clip are not painted and would otherwise hold undefined pixels. The
    // banner needs no fill, as the sky covers it.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), side * 0.18, side * 0.18);
    p.setClipPath(clip);
    DrawMoor(p, QSizeF(side, side));
    icon.addPixmap(pixmap);
  }
  return icon;
}
