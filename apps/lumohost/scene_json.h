// JSON scenes: the objects of a scene by class name, their parameters by internal name, and
// the settings a render of it uses.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <host.h>

namespace lumohost {

// The render elements a scene asks for, in file order. They live as long as the list refers
// to them.
class SceneElements : public ReferenceMaker {
  public:
    SceneElements() = default;
    SceneElements(const SceneElements&) = delete;
    SceneElements& operator=(const SceneElements&) = delete;
    ~SceneElements() override { DeleteAllRefsFromMe(); }
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    void add(ReferenceTarget* element) {
        refs_.push_back(nullptr);
        ReplaceReference(NumRefs() - 1, element);
    }
    const std::vector<ReferenceTarget*>& all() const { return refs_; }
    int NumRefs() override { return static_cast<int>(refs_.size()); }
    ReferenceTarget* GetReference(int i) override { return refs_[i]; }
    void SetReference(int i, ReferenceTarget* t) override { refs_[i] = t; }
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }

  private:
    std::vector<ReferenceTarget*> refs_;
};

struct RenderSettings {
    int width = 640, height = 480, spp = 4;
    // Script calls ("NODE:INTERFACE.FUNCTION(ARGS)") to run once the scene is built.
    std::vector<std::string> calls;
    std::string cameraNode;  // empty: the renderer picks the scene's first camera
    bool motionBlur = false;
    float shutterOpen = 0, shutterClose = 0.5f;  // in frames, relative to `frame`
    int geometrySamples = 2;                     // motion-blur samples of moving geometry
    int frame = 0;
    Color background{0, 0, 0};
    int giSamples = 0, giBounces = 1;  // indirect light; 0 samples: the background stands in
    std::string environment;           // the map rays leaving the scene see; empty: the background
    // The renderer's unit switches: the older conversion of spectra to colours, and physical
    // values turned into the image's through the exposure control's physical scale.
    bool legacyUnits = false, physicalUnits = true;
    // The physical value that renders as 1 (a tone operator for the render); 0: no operator,
    // lights then take 1500.
    float physicalScale = 0;
    bool lightSamplers = false;         // area lights through the renderer's light samplers
    double metresPerUnit = 0.0254;      // the scene's "units"; the host's default is the inch
    std::string sceneFolder;            // in: where relative file names of the scene resolve
    std::vector<std::string> channels;  // the renderer's own channels the scene asks for
    std::string output;
    std::shared_ptr<SceneElements> elements;  // null when the file names none
};

// Builds the scene described by `text` into the host's scene (the built-in classes are
// registered first). Parameters take their values as their blocks store them: numbers for
// int, bool (or true/false), float, world, angle (radians) and time (ticks) parameters;
// [r, g, b] and [x, y, z] for colours and points; names of objects, maps and materials of the
// same file for node, map and material parameters; arrays of these for tables. Returns false
// with a message that names the object and the parameter when anything is wrong; then
// nothing of the file is left in the scene and `settings` is untouched. Objects may carry an
// "objectID" (the node's G-buffer id) and materials an "effectsID" (their G-buffer id); the
// "elements" section lists render elements by class, with an optional "name" and their
// parameters, checked as an object's are.
bool loadSceneJson(const std::string& text, Interface* ip, RenderSettings& settings,
                   std::string& error);
// The same, reading the file at `path`.
bool loadSceneJsonFile(const std::string& path, Interface* ip, RenderSettings& settings,
                       std::string& error);

}  // namespace lumohost
