#pragma once
// A push button with a glyph chosen by its kind. Setting a kind puts that kind's glyph and
// standard caption on the button; setCaption() afterwards changes only the text.

#include <QPushButton>

namespace platform {

enum class TBitBtnKind { bkCustom, bkOK, bkYes, bkAbort, bkRetry, bkHelp };

class TBitBtn : public QPushButton {
    Q_OBJECT
public:
    explicit TBitBtn(QWidget* parent = nullptr);

    TBitBtnKind kind() const { return m_kind; }
    void setKind(TBitBtnKind kind);
    QString caption() const;
    void setCaption(const QString& caption);

    // The 18 x 18 glyph of a kind, enabled or disabled variant (empty for bkCustom).
    static QPixmap glyph(TBitBtnKind kind, bool enabled);
    static QString standardCaption(TBitBtnKind kind);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TBitBtnKind m_kind = TBitBtnKind::bkCustom;
};

} // namespace platform
