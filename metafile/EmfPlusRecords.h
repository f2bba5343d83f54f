#pragma once
// EMF+ records: the numbers of the record and object types, and the flag bits that records and
// objects carry. EMF+ records ride in EMF comment records, one or more a comment, each with a
// 12-byte header of its own (type, flags, size, data size).

#include <QtGlobal>

namespace metafile::emfplus {

// The identifier that opens the data of a comment that holds EMF+ records.
constexpr quint32 kCommentIdentifier = 0x2B464D45; // "EMF+"
constexpr quint32 kRecordHeaderSize = 12;

enum Record : quint16 {
    kHeader = 0x4001,
    kEndOfFile = 0x4002,
    kComment = 0x4003,
    kGetDc = 0x4004,
    kMultiFormatStart = 0x4005,
    kMultiFormatSection = 0x4006,
    kMultiFormatEnd = 0x4007,
    kObject = 0x4008,
    kClear = 0x4009,
    kFillRects = 0x400A,
    kDrawRects = 0x400B,
    kFillPolygon = 0x400C,
    kDrawLines = 0x400D,
    kFillEllipse = 0x400E,
    kDrawEllipse = 0x400F,
    kFillPie = 0x4010,
    kDrawPie = 0x4011,
    kDrawArc = 0x4012,
    kFillRegion = 0x4013,
    kFillPath = 0x4014,
    kDrawPath = 0x4015,
    kFillClosedCurve = 0x4016,
    kDrawClosedCurve = 0x4017,
    kDrawCurve = 0x4018,
    kDrawBeziers = 0x4019,
    kDrawImage = 0x401A,
    kDrawImagePoints = 0x401B,
    kDrawString = 0x401C,
    kSetRenderingOrigin = 0x401D,
    kSetAntiAliasMode = 0x401E,
    kSetTextRenderingHint = 0x401F,
    kSetTextContrast = 0x4020,
    kSetInterpolationMode = 0x4021,
    kSetPixelOffsetMode = 0x4022,
    kSetCompositingMode = 0x4023,
    kSetCompositingQuality = 0x4024,
    kSave = 0x4025,
    kRestore = 0x4026,
    kBeginContainer = 0x4027,
    kBeginContainerNoParams = 0x4028,
    kEndContainer = 0x4029,
    kSetWorldTransform = 0x402A,
    kResetWorldTransform = 0x402B,
    kMultiplyWorldTransform = 0x402C,
    kTranslateWorldTransform = 0x402D,
    kScaleWorldTransform = 0x402E,
    kRotateWorldTransform = 0x402F,
    kSetPageTransform = 0x4030,
    kResetClip = 0x4031,
    kSetClipRect = 0x4032,
    kSetClipPath = 0x4033,
    kSetClipRegion = 0x4034,
    kOffsetClip = 0x4035,
    kDrawDriverString = 0x4036,
};

enum ObjectType : quint8 {
    kBrushObject = 1,
    kPenObject = 2,
    kPathObject = 3,
    kRegionObject = 4,
    kImageObject = 5,
    kFontObject = 6,
    kStringFormatObject = 7,
};

// Record flags. The low byte of a drawing record's flags names the object it uses.
constexpr quint16 kDualFlag = 0x0001;       // header: the EMF records draw the picture too
constexpr quint16 kSolidColorFlag = 0x8000; // the brush field is an ARGB colour, not an object
constexpr quint16 kCompressedFlag = 0x4000; // points and rectangles as 16-bit integers
constexpr quint16 kRelativeFlag = 0x0800;   // points relative to the one before
constexpr quint16 kClosedFlag = 0x2000;     // DrawLines: the figure is closed
constexpr quint16 kWindingFlag = 0x2000;    // FillClosedCurve: winding fill
constexpr quint16 kAppendFlag = 0x2000;     // world transform records: applied after
constexpr quint16 kContinuedFlag = 0x8000;  // Object: more of this object follows
constexpr quint16 kAntiAliasFlag = 0x0001;  // SetAntiAliasMode

// Path objects' point flags.
constexpr quint32 kPathCompressed = 0x4000;
constexpr quint32 kPathRunLength = 0x1000;
constexpr quint32 kPathRelative = 0x0800;

// DrawDriverString options.
constexpr quint32 kDriverCmapLookup = 0x1;
constexpr quint32 kDriverRealizedAdvance = 0x4;

} // namespace metafile::emfplus
