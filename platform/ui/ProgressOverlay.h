#pragma once

// ProgressOverlay: a panel over a view that shows a spinner, an icon or only text, with a one-line
// title and a wrapping detail text, optionally dimming what lies behind it. It covers the whole view
// it is added to and takes the touches there (unless interaction is switched off). Hiding is at once
// or after a delay on the platform clock; an overlay that removes itself on hide leaves its view
// then. Showing and hiding finish at once (the animated flag is kept).
//
// Ownership: the view it is added to owns it, as any subview; a screen that keeps it holds it too.
// Main thread only.

#include "platform/ui/UIFont.h"
#include "platform/ui/UIView.h"

enum class OverlayMode { Spinner = 0, Icon = 4, TextOnly = 5 };

class ProgressOverlay : public UIView {
public:
    // Creation
    // An overlay sized to `view`, not yet added to it nor shown.
    static std::shared_ptr<ProgressOverlay> create(UIView* view);
    // An overlay added on top of `view` and shown; it leaves the view once hidden. Null for no view.
    static std::shared_ptr<ProgressOverlay> showOn(UIView* view, bool animated);
    explicit ProgressOverlay(CGRect frame = {});

    // Content
    OverlayMode mode() const { return mode_; }
    void setMode(OverlayMode mode);
    const std::string& titleText() const { return titleText_; }
    void setTitleText(std::string text);
    const std::string& detailText() const { return detailText_; }
    void setDetailText(std::string text);
    UIFont titleFont() const { return titleFont_; }  // bold 16-point system font unless set
    void setTitleFont(UIFont font);
    UIFont detailFont() const { return detailFont_; }  // bold 12-point system font unless set
    void setDetailFont(UIFont font);
    std::shared_ptr<UIView> iconView() const { return iconView_; }
    void setIconView(std::shared_ptr<UIView> view);

    // Look
    double margin() const { return margin_; }
    void setMargin(double margin);
    double yOffset() const { return yOffset_; }
    void setYOffset(double offset);
    CGSize minimumSize() const { return minimumSize_; }
    void setMinimumSize(CGSize size);
    bool dimsBackground() const { return dimsBackground_; }
    void setDimsBackground(bool dims) { dimsBackground_ = dims; }
    bool removeOnHide() const { return removeOnHide_; }
    void setRemoveOnHide(bool removes) { removeOnHide_ = removes; }
    // The panel in the overlay's coordinates: its content plus margins, at least the minimum size,
    // centred and moved down by the y offset.
    CGRect panelFrame() const;

    // Showing and hiding
    void present(bool animated);
    bool isShowing() const { return showing_; }
    bool lastAnimated() const { return animated_; }
    void dismiss(bool animated);
    // Hides after `seconds` of the platform clock, whatever the overlay shows by then.
    void dismissAfter(double seconds, bool animated = true);

    void layoutSubviews() override;
    std::string displayText() const override { return titleText_; }
    std::string seenText() const override;
    bool seenIncludesSubviews() const override { return false; }

protected:
    void descriptionExtras(std::vector<std::string>& extras) const override;

private:
    CGSize contentSize() const;

    OverlayMode mode_ = OverlayMode::Spinner;
    std::string titleText_;
    std::string detailText_;
    UIFont titleFont_ = UIFont::boldSystemFontOfSize(16);
    UIFont detailFont_ = UIFont::boldSystemFontOfSize(12);
    std::shared_ptr<UIView> iconView_;
    CGSize minimumSize_;
    double margin_ = 20;
    double yOffset_ = 0;
    bool dimsBackground_ = false;
    bool removeOnHide_ = false;
    bool showing_ = false;
    bool animated_ = false;
};
