#pragma once
// The EMF+ player (its drawing in EmfPlusDrawing.cpp, its text in EmfPlusText.cpp): plays the EMF+
// records that EMF comment records carry onto the painter of the EMF player's device context, with
// a graphics state of its own (world and page transforms, clip, saved states) and its table of
// objects; and says which EMF records still play once a file has EMF+. Its job ends at the comment
// records: the EMF player walks the file.
//
// A file that starts its EMF+ with a valid header is drawn from EMF+. Its EMF records then play
// as GDI+ plays them: those after a GetDC record, until the next EMF+ record. A dual file's EMF
// records draw the same picture again; of them, the state records (objects, transforms, clips)
// play too, so that the drawing records that follow an EMF+ record this player cannot draw (its
// fallback) draw as they would in the EMF picture.

#include "metafile/EmfPlusObjects.h"
#include "metafile/EmfRecords.h"

#include <QPainter>

#include <array>
#include <optional>
#include <vector>

namespace metafile {

class GdiCanvas;

class EmfPlusPlayer {
public:
    explicit EmfPlusPlayer(GdiCanvas& canvas);

    // An EMF comment record (the whole record): plays the EMF+ records it holds, if any.
    void comment(RecordReader& r);
    // Whether an EMF record of this type is played now.
    bool playsEmfRecord(quint32 type) const;
    // Whether an EMF comment record holds EMF+ records that may draw text (and need fonts).
    static bool commentDrawsText(RecordReader& r);

private:
    enum class Outcome { State, Drawn, NotDrawn };
    // Path operations cost more than linearly in the elements: a clip more complex than any
    // drawing's stands as its bounds.
    static constexpr int kMaxClipElements = 8192;
    struct State {
        QTransform world;
        QTransform container; // of the containers begun: inner world units to outer ones
        quint32 pageUnit = 1; // display: a device pixel
        double pageScale = 1;
        std::optional<QPainterPath> clip; // in image pixels; none: no clip
        bool antialias = true;
    };
    struct Pending { // an object that comes in several records
        quint8 id = 0, type = 0;
        quint32 total = 0;
        QByteArray data;
    };

    // One EMF+ record: a change of state, a drawing, or a drawing this player cannot draw.
    Outcome play(quint16 type, quint16 flags, RecordReader& r);
    void object(quint16 flags, RecordReader& r);
    bool header(quint16 flags, RecordReader& r);

    double unitPixels(quint32 unit, bool vertical) const;
    QTransform pageTransform() const;
    QTransform worldToImage() const;
    void multiplyWorld(const QTransform& t, quint16 flags);
    void combineClip(const QPainterPath& imagePath, int mode);
    void save(quint32 index);
    void restore(quint32 index);

    template <typename T> const T* get(quint32 id) const {
        return id < objects_.size() ? std::get_if<T>(&objects_[id]) : nullptr;
    }
    std::optional<QBrush> brushOf(quint16 flags, quint32 value, QColor* background) const;
    std::optional<QPen> penOf(const emfplus::Pen& pen, const QTransform& t) const;

    // Drawing, in world units.
    bool fill(const QPainterPath& path, quint16 flags, quint32 brush);
    bool stroke(const QPainterPath& path, quint32 penId);
    bool paint(const QPainterPath& path, const QBrush* brush, QColor background,
               const emfplus::Pen* pen);
    bool clear(QColor color);
    bool image(quint32 id, RecordReader& r, quint64 srcAt, const QPolygonF& corners);
    bool string(quint16 flags, RecordReader& r);
    bool driverString(quint16 flags, RecordReader& r);
    bool drawGlyphs(const QPainterPath& glyphs, const QBrush& brush, const QTransform& t,
                    const QRectF* clipRect);
    double fontEm(const emfplus::Font& font) const;
    // The painter, set up with the state's clip and the given transform for one drawing;
    // restored by end().
    QPainter& begin(const QTransform& t);
    void end();

    GdiCanvas& canvas_;
    double dpiX_ = 96, dpiY_ = 96;
    bool seenHeader_ = false; // the first EMF+ record came and was a header
    bool playing_ = false;    // EMF+ draws this picture
    bool dual_ = false;
    bool getDc_ = false;    // after a GetDC record: EMF records play
    bool fallback_ = false; // after an EMF+ drawing that was not drawn: its EMF records play
    State state_;
    std::vector<std::pair<quint32, State>> saved_;
    std::array<emfplus::Object, 64> objects_;
    std::optional<Pending> pending_;
};

} // namespace metafile
