#pragma once

// The phone's picker of photos and camera shots. Headless, it holds what the app set (source, media
// kinds, editing) and lets a person (a test, or `corvel`'s "pick") choose a real file: a PNG or JPEG
// picture that decodes (a photo of up to 200 megapixels, at a reduced scale; a larger one is refused
// as too large), or, where the media kinds allow movies, a movie file (one with a picture:
// sound alone is no movie). A picked movie is handed over as a
// copy of its own in a temporary folder, as the phone hands the app a movie the app may delete; a
// picture is handed over as an image holding the file's bytes. The camera also films: a person
// starts a video capture of a movie file (what the lens sees), and stopping the capture, by the
// person or the app, hands that movie over as a pick does.
//
// On the screen it shows what it offers ("照片" for the photo library, "相机" for the camera) and a
// "取消" button that cancels.
//
// Ownership: created with std::make_shared; its delegate is held weakly. Main thread only; the
// delegate hears of a pick or a cancel at once, on the main thread.

#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIViewController.h"

#include <memory>
#include <string>
#include <vector>

class UIImagePickerController;

enum class UIImagePickerControllerSourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

inline constexpr const char* kUTTypeImage = "public.image";
inline constexpr const char* kUTTypeMovie = "public.movie";

// The info of a pick, the phone's dictionary as fields: UIImagePickerControllerMediaType,
// UIImagePickerControllerOriginalImage (pictures), UIImagePickerControllerMediaURL (movies).
struct UIImagePickerInfo {
    std::string mediaType;
    std::shared_ptr<UIImage> originalImage;
    std::string mediaURL;
};

class UIImagePickerControllerDelegate {
public:
    virtual ~UIImagePickerControllerDelegate() = default;
    virtual void imagePickerController(UIImagePickerController& picker, const UIImagePickerInfo& info) = 0;
    virtual void imagePickerControllerDidCancel(UIImagePickerController& picker) = 0;
};

class UIImagePickerController : public UIViewController {
public:
    UIImagePickerController() = default;
    UIImagePickerController(const UIImagePickerController&) = delete;
    UIImagePickerController& operator=(const UIImagePickerController&) = delete;

    // Settings
    UIImagePickerControllerSourceType sourceType() const { return sourceType_; }
    void setSourceType(UIImagePickerControllerSourceType type) { sourceType_ = type; }
    const std::vector<std::string>& mediaTypes() const { return mediaTypes_; }
    void setMediaTypes(std::vector<std::string> types) { mediaTypes_ = std::move(types); }
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool allows) { allowsEditing_ = allows; }
    std::shared_ptr<UIImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIImagePickerControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // A person's choice. Picks the file at `path`: a picture when the media kinds take pictures, a
    // movie when they take movies. Returns the error shown to the person (the file is too large a
    // picture, not a picture or movie, or not one of the kinds asked for), or empty when the
    // delegate was told.
    std::string pickFile(const std::string& path);
    void cancel();
    // A person starts filming `path` with the camera. Returns the error shown to the person (not the
    // camera, no movies asked for, not a movie, already filming), or empty once filming.
    std::string filmMovie(const std::string& path);
    bool isCapturingVideo() const { return !capturing_.empty(); }
    // Ends a running capture and hands the movie to the delegate; without one, nothing happens.
    void stopVideoCapture();

    // Where picked movies' copies are made; tests may point it elsewhere (default: the system's
    // temporary folder).
    static void setTemporaryDirectory(const std::string& path);
    // Removes the copies that picks of ended processes left in that folder, and what was made beside
    // them (a movie's export): a process killed in the middle of a pick leaves them. The copies of
    // running processes, this one's included, stay. For the app's start.
    static void removeLeftoverCopies();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

protected:
    std::string descriptionLine() const override;

private:
    bool accepts(const char* mediaType) const;
    std::string copyMovie(const std::string& path) const;
    // Hands the movie at `path` to the delegate as a copy; the error, or empty.
    std::string pickMovie(const std::string& path);

    UIImagePickerControllerSourceType sourceType_ = UIImagePickerControllerSourceType::PhotoLibrary;
    std::vector<std::string> mediaTypes_{kUTTypeImage};
    bool allowsEditing_ = false;
    std::string capturing_;  // the movie being filmed, empty when the camera is not filming
    std::weak_ptr<UIImagePickerControllerDelegate> delegate_;
    std::shared_ptr<UILabel> sourceLabel_;
};
