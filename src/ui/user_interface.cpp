/*
 * Runs the player's side of the game: it finds what lies under the mouse, turns clicks into verb
 * scripts, shows choices, message boxes and notes, and draws them with the cursor over the scene.
 * Init loads the cursors and fonts, and SetServices supplies the managers, any of which may be
 * null. Update works out the hover state, and the click handlers and Render then act on it. mode_
 * decides what a click means, but an open message box takes the input first and, on closing, gives
 * back previousMode_.
 */
#include "ui/user_interface.h"

#include <algorithm>

#include "core/log.h"
#include "core/module.h"
#include "core/text.h"
#include "databases/entity_manager.h"
#include "databases/script_database.h"
#include "models/clump.h"
#include "models/collision_model.h"
#include "render/camera.h"
#include "render/engine.h"
#include "scripting/game_script_manager.h"
#include "ui/text_layout.h"
#include "world/game_scene_manager.h"
#include "world/project.h"

namespace {

constexpr const wchar_t* kTag = L"USER_INTERFACE";
constexpr Colour kWhite{1, 1, 1, 1};
// One past the last verb, so cursors_ holds the verbs' cursors and then the pointer.
constexpr int kPointer = kVerbCount;
// Indexed by verb, then the plain pointer.
const char* const kCursorFiles[kVerbCount + 1] = {"Gfx/Cursor04.png", "Gfx/Cursor03.png", "Gfx/Cursor01.png",
                                                  "Gfx/Cursor02.png", "Gfx/Cursor05.png"};
const wchar_t* const kDefaultVerbWords[kVerbCount] = {L"look", L"walk to", L"use", L"talk to"};
// The names the script database files each verb's default script under.
const char* const kDefaultScriptNames[kVerbCount] = {"LOOK", "WALK", "USE", "TALK"};
constexpr float kColourShift = 4.999999f;
constexpr float kMessageBoxWidth = 0.75f;

// Breaks text into lines no wider than width: on overflow the line ends after the
// last space seen, or before the overflowing character when it has none.
std::vector<std::wstring> BreakLines(const Font& font, const std::wstring& text, int width) {
  std::vector<std::wstring> lines;
  std::wstring line;
  int lineWidth = 0;
  std::size_t lastSpace = std::wstring::npos;
  for (wchar_t c : text) {
    const Glyph* glyph = FindGlyph(font, c);
    const int advance = glyph ? glyph->advance : 0;
    // The test for an empty line lets a character wider than the whole width stand alone instead
    // of pushing an empty line before it.
    if (lineWidth + advance > width && !line.empty()) {
      std::wstring rest;
      if (lastSpace != std::wstring::npos) {
        rest = line.substr(lastSpace + 1);
        line.erase(lastSpace + 1);
      }
      lines.push_back(std::move(line));
      line = std::move(rest);
      lineWidth = TextWidth(font, line);
      // The rest began after the last space, so it holds none to break at yet.
      lastSpace = std::wstring::npos;
    }
    if (c == L' ') lastSpace = line.size();
    line += c;
    lineWidth += advance;
  }
  lines.push_back(std::move(line));
  return lines;
}

}  // namespace

UserInterface::UserInterface(Engine& engine, Project& project, int screenWidth, int screenHeight)
    : engine_(engine),
      project_(project),
      screenWidth_(screenWidth),
      screenHeight_(screenHeight),
      choices_(engine),
      inventory_(engine, screenWidth) {}

UserInterface::~UserInterface() {
  // The modules that borrowed this interface outlive it.
  if (GameScriptManager* scripts = GetGameScriptManager(); scripts && scripts->GetUserInterface() == this)
    scripts->SetUserInterface(nullptr);
  // The stored pointer is only compared until it proves to be the registered manager; one that has
  // been replaced is not called.
  if (services_.scenes && services_.scenes == GetGameSceneManager())
    services_.scenes->SetUserInputSwitch(nullptr);
  ClearUseWith();
  messageBox_.reset();
  for (Sprite* cursor : cursors_) {
    if (cursor) engine_.ReleaseSprite(cursor);
  }
  if (exclamation_) engine_.ReleaseSprite(exclamation_);
  if (cursorFont_) engine_.ReleaseFont(cursorFont_);
  if (speechFont_) engine_.ReleaseFont(speechFont_);
}

// Replaces the whole set, null members included. The switch given to the scene manager holds this
// pointer, which is why the destructor takes it out again.
void UserInterface::SetServices(const UserInterfaceServices& services) {
  services_ = services;
  inventory_.SetEntities(services.entities);
  // A scene fading in gives the player the controls back.
  if (services_.scenes) services_.scenes->SetUserInputSwitch([this](bool on) { SetInputEnabled(on); });
}

// Can be called again after a failure: what is already loaded is kept, and just the missing pieces
// are tried.
bool UserInterface::Init() {
  for (int i = 0; i <= kVerbCount; ++i) {
    if (!cursors_[i]) cursors_[i] = engine_.LoadSprite(kCursorFiles[i]);
    if (!cursors_[i]) {
      ShowError(L"Error loading cursor.");
      return false;
    }
  }
  // Optional, unlike the cursors and fonts: Init goes on when it is null, and the quit box is
  // passed a null icon.
  if (!exclamation_) exclamation_ = engine_.LoadSprite("Gfx/exclamation.png");
  if (!cursorFont_) cursorFont_ = engine_.LoadFont("Fonts/Arial.fnt");
  if (!cursorFont_) {
    ShowError(L"Error loading cursor font.");
    return false;
  }
  if (!speechFont_) speechFont_ = engine_.LoadFont(project_.speechFont);
  if (!speechFont_) {
    ShowError(L"Error loading speech font.");
    return false;
  }
  for (int i = 0; i < kVerbCount; ++i) {
    // LocalisedText gives an empty string for an id that does not resolve, so the built-in word
    // steps in here, as it does for the connector and the paused word below.
    verbWords_[i] = LocalisedText(project_.GetVerbText(i).Id(), kTextCapacity);
    if (verbWords_[i].empty()) verbWords_[i] = kDefaultVerbWords[i];
  }
  connector_ = LocalisedText(project_.connectorText.Id(), kTextCapacity);
  if (connector_.empty()) connector_ = L" con ";
  pausedWord_ = LocalisedText(project_.pausedText.Id(), kTextCapacity);
  if (pausedWord_.empty()) pausedWord_ = L"Paused";
  choices_.SetFont(speechFont_);
  // The choices take the bottom quarter: on an 800 by 600 screen, x from 0 to 800 and y from 449
  // to 599.
  choices_.SetRectangle(0, screenWidth_, screenHeight_ - 1 - screenHeight_ / 4, screenHeight_ - 1);
  inventory_.Init();
  return true;
}

// Ends a pending use-with and gives back the icon reference taken in ActWithVerb.
// secondEntityName_ is left alone, because ActWithVerb fills it just before calling this.
void UserInterface::ClearUseWith() {
  useWithPending_ = false;
  secondEntity_ = -1;
  if (useWithIcon_) engine_.ReleaseSprite(useWithIcon_);
  useWithIcon_ = nullptr;
}

// Returns to the starting state but keeps the services and everything Init loaded. Open, suspended
// and waiting boxes are dropped without an answer, so the result is -1.
void UserInterface::ResetState() {
  mode_ = previousMode_ = kModeNormal;
  paused_ = false;
  verb_ = kVerbLook;
  note_.clear();
  noteTime_ = 0.0f;
  inputEnabled_ = true;
  // A pointer borrowed from the scene loader, so it is dropped here and found afresh by each
  // Update.
  hoverArea_ = nullptr;
  hoverEntity_ = -1;
  hoverFromInventory_ = false;
  ClearUseWith();
  secondEntityName_.clear();
  selectedChoice_ = -1;
  choices_.Clear();
  inventory_.ResetState();
  messageBox_.reset();
  suspendedBox_.reset();
  waitingBoxes_.clear();
  messageBoxResult_ = -1;
  hotspotsShown_ = false;
  cursorScale_ = 1.0f;
  pulseSpeed_ = 0.0f;
  if (services_.scenes) services_.scenes->SetHoveredImageArea(-1);
}

// ---------------------------------------------------------------------------- under the cursor

const ImageArea* UserInterface::ImageAreaAt(int x, int y) const {
  if (!services_.scenes) return nullptr;
  SceneLoader& scene = services_.scenes->GetSceneLoader();
  const int camera = services_.scenes->GetCamera();
  const float px = static_cast<float>(x), py = static_cast<float>(y);
  const float width = static_cast<float>(screenWidth_), height = static_cast<float>(screenHeight_);
  for (std::size_t i = 0; i < scene.ImageAreaCount(); ++i) {
    const ImageArea* area = scene.GetImageArea(i);
    // An area counts only for its own camera, and where two overlap the earlier one in the scene's
    // list wins.
    if (area && area->cameraIndex == camera && area->Hits(px, py, width, height)) return area;
  }
  return nullptr;
}

// Returns the index of the entity under the point, or -1. An open inventory is asked first, and an
// item in it wins over anything in the scene behind.
int UserInterface::EntityAt(int x, int y, bool* fromInventory) {
  *fromInventory = false;
  if (inventory_.IsOpen()) {
    const int item = inventory_.ItemAt(x, y);
    if (item >= 0) {
      *fromInventory = true;
      return inventory_.items()[static_cast<std::size_t>(item)].entity;
    }
  }
  EntityManager* entities = services_.entities;
  GameSceneManager* scenes = services_.scenes;
  Camera* camera = scenes ? scenes->GetRenderCamera() : nullptr;
  if (!entities || !camera) return -1;
  const Matrix pose = camera->GetFrame()->GetWorldMatrix();
  const Vector3 eye = pose.GetTranslation();
  // Row 2 serves as the viewing direction, so a negative dot product with it means the entity lies
  // behind the eye.
  const Vector3 forward = pose.GetRow(2);
  Segment ray;
  bool rayBuilt = false;
  int best = -1;
  float bestDistance = 0;
  for (int i = 0, n = entities->Count(); i < n; ++i) {
    Entity* entity = entities->Get(i);
    if (!entity || !entity->IsActive() || !entity->IsPickable() || entity->IsOwned()) continue;
    Clump* clump = entity->GetClump();
    if (!clump) continue;
    const Vector3 toEntity = clump->GetNode()->GetPosition() - eye;
    // The zero test comes first because a zero vector has no direction to normalise.
    if (toEntity.LengthSquared() == 0.0f || Dot(toEntity.Normalized(), forward) < 0.0f) continue;
    // The ray is the same for all entities, so it is built once, and not at all when no entity
    // gets this far.
    if (!rayBuilt) {
      ray = scenes->PickRay(static_cast<float>(x), static_cast<float>(y));
      rayBuilt = true;
    }
    // The bounding sphere rules most entities out; the collision model, posed on
    // request, is only asked about the ones it lets through.
    float distance = 0;
    if (!ray.IntersectSphere(clump->GetBoundingSphere(), &distance)) continue;
    // Nearness is judged by the distance to the sphere, and a farther entity is dropped before its
    // collision model is asked. On a tie the lower index stays.
    if (best >= 0 && distance >= bestDistance) continue;
    // For an entity without a collision model the sphere hit alone decides.
    if (CollisionModel* collision = clump->GetCollisionModel(); collision && !collision->IsHitBy(ray))
      continue;
    best = i;
    bestDistance = distance;
  }
  return best;
}

// ---------------------------------------------------------------------------- update

void UserInterface::Update(float dt) {
  if (noteTime_ > 0.0f) {
    noteTime_ -= dt;
    if (noteTime_ <= 0.0f) note_.clear();
  }
  // A waiting box opens a frame after the last one closed, once its result was read.
  if (!messageBox_ && !waitingBoxes_.empty()) {
    // Moved out before the erase, which destroys the front element.
    const WaitingBox next = std::move(waitingBoxes_.front());
    waitingBoxes_.erase(waitingBoxes_.begin());
    OpenMessageBox(next.ids, next.icon);
  }
  hoverArea_ = ImageAreaAt(mouseX_, mouseY_);
  if (services_.scenes) {
    // The scene manager takes an index, so the area's pointer is looked up in the list again; -1
    // means no area.
    int index = -1;
    SceneLoader& scene = services_.scenes->GetSceneLoader();
    for (std::size_t i = 0; hoverArea_ && i < scene.ImageAreaCount(); ++i) {
      if (scene.GetImageArea(i) == hoverArea_) index = static_cast<int>(i);
    }
    services_.scenes->SetHoveredImageArea(index);
  }
  bool fromInventory = false;
  const int under = EntityAt(mouseX_, mouseY_, &fromInventory);
  // While a second item is awaited, hoverEntity_ stays frozen on the first and only secondEntity_
  // follows the mouse. An entity cannot be paired with itself: hovering the first one again gives
  // -1.
  if (useWithPending_) {
    secondEntity_ = under == hoverEntity_ ? -1 : under;
  } else {
    hoverEntity_ = under;
    hoverFromInventory_ = fromInventory;
  }
  if (mode_ == kModeChoosing) choices_.Update(dt);
  inventory_.Update(dt);
  if (messageBox_) {
    messageBox_->Update(dt);
    // The result is saved before the box is destroyed. If the quit box had covered another box,
    // that one returns and mode_ stays kModeMessageBox; otherwise the earlier mode comes back.
    if (messageBox_->IsClosed()) {
      messageBoxResult_ = messageBox_->GetResult();
      messageBox_.reset();
      if (suspendedBox_) {
        messageBox_ = std::move(suspendedBox_);
      } else {
        mode_ = previousMode_;
      }
    }
  } else {
    UpdatePulse(dt);
  }
}

// Pulses the cursor's size over something that can be acted on. pulseSpeed_ is both direction and
// switch: 0 means at rest, so the first frame over a target only starts the pulse at scale 1, and
// later frames swing it between kPulseLow and kPulseHigh.
void UserInterface::UpdatePulse(float dt) {
  if (useWithPending_ || mode_ == kModeChoosing || messageBox_ || (!hoverArea_ && hoverEntity_ < 0)) {
    pulseSpeed_ = 0.0f;
    cursorScale_ = 1.0f;
    return;
  }
  if (pulseSpeed_ == 0.0f) {
    pulseSpeed_ = kPulseSpeed;
    cursorScale_ = 1.0f;
    return;
  }
  cursorScale_ += pulseSpeed_ * dt;
  // Held at the limit before turning round, so a long frame cannot carry the scale outside the
  // range that CursorColour blends over.
  if (pulseSpeed_ > 0.0f && cursorScale_ >= kPulseHigh) {
    cursorScale_ = kPulseHigh;
    pulseSpeed_ = -kPulseSpeed;
  } else if (pulseSpeed_ < 0.0f && cursorScale_ <= kPulseLow) {
    cursorScale_ = kPulseLow;
    pulseSpeed_ = kPulseSpeed;
  }
}

// ---------------------------------------------------------------------------- input

void UserInterface::OnLeftButtonDown(const MouseState& m) {
  // An open box swallows the click, so nothing beneath it reacts.
  if (messageBox_) {
    messageBox_->OnLeftButtonDown(m);
    return;
  }
  inventory_.OnLeftButtonDown(m);
  if (mode_ == kModeNormal && inputEnabled_) ActWithVerb();
  if (mode_ == kModeChoosing) {
    choices_.OnLeftButtonDown(m);
    selectedChoice_ = choices_.GetPicked();
    // A click beside the choices gives -1 and the choosing goes on. A pick restores the normal
    // mode before the reply is said.
    if (selectedChoice_ != -1) {
      mode_ = kModeNormal;
      SayReply();
    }
  }
}

// Has the project's reply speaker say the chosen line, or does nothing when no speaker is set. If
// the speaker is absent or inactive this is only logged, and the choice still stands.
void UserInterface::SayReply() {
  EntityManager* entities = services_.entities;
  if (project_.replySpeaker.empty() || !entities) return;
  const int speaker = entities->Find(project_.replySpeaker);
  if (speaker < 0 || !entities->IsActive(speaker)) {
    WriteLog(kTag, L"WARNING The reply speaker %ls is not in the scene; the reply is not said.",
             Widen(project_.replySpeaker, kTextCapacity).c_str());
    return;
  }
  entities->Say(speaker, GetSelectedChoice());
}

// Returns true only when EndSpeech gives more than 0. Under a box or outside the normal mode the
// speech is left running.
bool UserInterface::SkipSpeech() {
  if (messageBox_ || mode_ != kModeNormal || !services_.entities) return false;
  return services_.entities->EndSpeech() > 0;
}

// Picks the script for a click: an entity under the mouse wins over an image area, and a click on
// neither runs the verb's default unless it landed on the inventory.
void UserInterface::ActWithVerb() {
  EntityManager* entities = services_.entities;
  if (hoverEntity_ >= 0 && entities) {
    // With more than one use operand, the first click only starts the wait. A later click on
    // another entity stores that one's name and runs the first one's script; a click that finds no
    // second entity starts the wait again.
    if (verb_ == kVerbUse && entities->GetUseOps(hoverEntity_) > 1) {
      if (secondEntity_ == -1) {
        // The first of two: wait for the second, the item's icon on the cursor.
        useWithPending_ = true;
        secondEntityName_.clear();
        if (useWithIcon_) engine_.ReleaseSprite(useWithIcon_);
        useWithIcon_ = nullptr;
        if (hoverFromInventory_) {
          for (const InventoryBar::Item& item : inventory_.items()) {
            if (item.entity == hoverEntity_ && item.icon) {
              useWithIcon_ = item.icon;
              // Takes a reference of its own, so the icon does not depend on the inventory keeping
              // the item; ClearUseWith releases it.
              useWithIcon_->AddRef();
              break;
            }
          }
        }
        return;
      }
      // Read before ClearUseWith sets secondEntity_ back to -1.
      secondEntityName_ = entities->GetName(secondEntity_);
      ClearUseWith();
    }
    StartVerbScript(entities->GetName(hoverEntity_));
  } else if (hoverArea_) {
    StartVerbScript(hoverArea_->actions[verb_]);
  } else if (!inventory_.Contains(mouseX_, mouseY_)) {
    StartDefaultScript();
  }
}

// verb_ itself is the database key, so the verb constants must match the numbering there. A name
// with no script for this verb falls back to the verb's default.
void UserInterface::StartVerbScript(const std::string& name) {
  ScriptManager* scripts = services_.scripts;
  if (!scripts) return;
  if (const std::string* file = scripts->FindScriptFile(static_cast<std::uint32_t>(verb_), name)) {
    scripts->RunScript(*file);
  } else {
    StartDefaultScript();
  }
}

// Defaults are filed under kScriptVerbDefault with the verb's word, such as LOOK, as the name. If
// there is none, the click does nothing.
void UserInterface::StartDefaultScript() {
  ScriptManager* scripts = services_.scripts;
  if (!scripts) return;
  if (const std::string* file = scripts->FindScriptFile(kScriptVerbDefault, kDefaultScriptNames[verb_]))
    scripts->RunScript(*file);
}

void UserInterface::OnRightButtonDown(const MouseState& m) {
  if (messageBox_) {
    messageBox_->OnRightButtonDown(m);
    return;
  }
  // Counted while a script holds the input too (not while paused): a player who clicks
  // on during a line finds the verb he clicked to once the line is over.
  if (mode_ == kModeNormal && !paused_) {
    // Wraps round: with four verbs, 3 becomes (3 + 1) % 4 = 0. A new verb also cancels a pending
    // use-with.
    verb_ = (verb_ + 1) % kVerbCount;
    ClearUseWith();
  }
  inventory_.OnRightButtonDown(m);
}

void UserInterface::OnLeftButtonUp(const MouseState& m) {
  if (messageBox_) {
    messageBox_->OnLeftButtonUp(m);
    return;
  }
  // Passed on in any mode, so an arrow pressed while choosing still hears of the release after the
  // mode has changed.
  choices_.OnLeftButtonUp(m);
  inventory_.OnLeftButtonUp(m);
}

void UserInterface::OnRightButtonUp(const MouseState& m) {
  if (messageBox_) {
    messageBox_->OnRightButtonUp(m);
    return;
  }
  choices_.OnRightButtonUp(m);
  inventory_.OnRightButtonUp(m);
}

void UserInterface::OnKeyDown(int scanCode, const std::uint8_t* keys) {
  if (messageBox_) {
    messageBox_->OnKeyDown(scanCode, keys);
  } else {
    choices_.OnKeyDown(scanCode, keys);
  }
}

void UserInterface::OnKeyUp(int scanCode, const std::uint8_t* keys) {
  if (messageBox_) {
    messageBox_->OnKeyUp(scanCode, keys);
  } else {
    choices_.OnKeyUp(scanCode, keys);
  }
}

void UserInterface::OnMouseMoveX(const MouseState& m) {
  // Stored before the box is tried, because Update and RenderCursor need the position with a box
  // open too.
  mouseX_ = m.x;
  if (messageBox_) {
    messageBox_->OnMouseMoveX(m);
    return;
  }
  choices_.OnMouseMoveX(m);
  inventory_.OnMouseMoveX(m);
}

void UserInterface::OnMouseMoveY(const MouseState& m) {
  mouseY_ = m.y;
  if (messageBox_) {
    messageBox_->OnMouseMoveY(m);
    return;
  }
  choices_.OnMouseMoveY(m);
  inventory_.OnMouseMoveY(m);
}

// ---------------------------------------------------------------------------- scripts

void UserInterface::ClearChoices() {
  choices_.Clear();
}

void UserInterface::AddChoice(const TextRef& id) {
  choices_.AddItem(id.Id());
}

void UserInterface::SetMode(int mode) {
  // Entering the choosing mode forgets the last answer; setting it again while already choosing
  // keeps what is there.
  if (mode == kModeChoosing && mode_ != kModeChoosing) selectedChoice_ = -1;
  // Under an open box the new mode is the one the box returns to.
  if (messageBox_) {
    previousMode_ = mode;
  } else {
    mode_ = mode;
  }
}

// The answer is read from the list by index, so fetch it before ClearChoices empties the list.
TextRef UserInterface::GetSelectedChoice() const {
  if (selectedChoice_ < 0) return {};
  return TextRef::FromId(choices_.GetItem(selectedChoice_));
}

void UserInterface::ShowMessageBox(const std::vector<TextRef>& ids, Sprite* icon) {
  if (ids.empty()) return;
  // A box never replaces the open one, whose button would then answer the first
  // question (the quit box's "leave" for a script's "yes"): it waits its turn.
  if (messageBox_) {
    waitingBoxes_.push_back({ids, icon});
    return;
  }
  OpenMessageBox(ids, icon);
}

// ids must not be empty, which ShowMessageBox ensures. The first is the text and each further one
// a button, so three ids make two buttons. The box is three quarters of the screen wide: 600 of
// 800 pixels.
void UserInterface::OpenMessageBox(const std::vector<TextRef>& ids, Sprite* icon) {
  messageBoxResult_ = -1;
  const int buttons = static_cast<int>(ids.size()) - 1;
  messageBox_ = std::make_unique<MessageBox>(engine_);
  messageBox_->Prepare(static_cast<int>(kMessageBoxWidth * static_cast<float>(screenWidth_)), ids[0].Id(),
                       speechFont_, buttons, screenWidth_, screenHeight_, icon);
  for (int i = 0; i < buttons; ++i)
    messageBox_->SetButtonCaption(i, LocalisedText(ids[static_cast<std::size_t>(i) + 1].Id(), kTextCapacity));
  messageBox_->StartOpening();
  // Returning to "box shown" with no box would leave the interface busy for good.
  if (mode_ != kModeMessageBox) previousMode_ = mode_;
  mode_ = kModeMessageBox;
  cursorScale_ = 1.0f;
  pulseSpeed_ = 0.0f;
}

// Sets the open box aside and shows the quit box in its place; Update brings the first one back
// when the quit box closes. There is room for one suspended box, so a second call is refused while
// one is held.
bool UserInterface::ShowQuitBoxOverBox() {
  if (suspendedBox_) return false;
  // The move leaves messageBox_ empty, as ShowQuitBox requires. With a box set aside, mode_ is
  // still kModeMessageBox, so OpenMessageBox keeps the older previousMode_.
  suspendedBox_ = std::move(messageBox_);
  return ShowQuitBox();
}

bool UserInterface::ShowQuitBox() {
  // With no box open, ShowMessageBox opens this one at once instead of queueing it, so messageBox_
  // is set when the captions are written below.
  if (messageBox_) return false;
  // Stored as leave, stay, question; the box asks first.
  std::vector<TextRef> ids = {project_.GetPauseText(2), project_.GetPauseText(0), project_.GetPauseText(1)};
  // Each extra button gets an empty id to hold its place until its caption is set. One extra makes
  // four ids and three buttons, the extra being button 2.
  ids.resize(ids.size() + quitExtras_.size());
  ShowMessageBox(ids, exclamation_);
  for (std::size_t i = 0; i < quitExtras_.size(); ++i)
    messageBox_->SetButtonCaption(static_cast<int>(i) + 2, quitExtras_[i]);
  // Button 1 is the one for staying, so the focus does not start on leaving.
  messageBox_->FocusButton(1);
  return true;
}

// ---------------------------------------------------------------------------- drawing

std::wstring UserInterface::EntityText(int entity) const {
  if (!services_.entities) return {};
  return LocalisedText(services_.entities->GetTextId(entity).Id(), kTextCapacity);
}

// Empty under a box, outside the normal mode and while input is off. Otherwise it joins verb,
// target, connector and second target from the state Update left.
std::wstring UserInterface::ActionText() const {
  if (messageBox_ || mode_ != kModeNormal || !inputEnabled_) return {};
  std::wstring text = verbWords_[verb_] + L" ";
  if (hoverEntity_ >= 0) {
    text += EntityText(hoverEntity_);
  } else if (hoverArea_) {
    text += LocalisedText(hoverArea_->textId.Id(), kTextCapacity);
  }
  if (useWithPending_) {
    text += connector_;
    if (secondEntity_ >= 0) text += EntityText(secondEntity_);
  }
  return text;
}

// Null means no cursor is drawn, which is how it disappears while input is off. The box and mode
// test comes first, so a box or the choices still have a pointer then.
Sprite* UserInterface::CurrentCursor() const {
  if (messageBox_ || mode_ != kModeNormal) return cursors_[kPointer];
  if (!inputEnabled_) return nullptr;
  if (useWithPending_ && useWithIcon_) return useWithIcon_;
  return cursors_[verb_];
}

Colour UserInterface::CursorColour() const {
  // The null test matters: with no icon and no cursor both pointers are null and would compare
  // equal.
  if (CurrentCursor() == useWithIcon_ && useWithIcon_) return {1, 1, 1, kUseWithIconAlpha};
  if (pulseSpeed_ == 0.0f) return kWhite;
  // From white at the smallest to opaque yellow at the largest; the white stays mostly
  // opaque, or the cursor fades out over the very thing it points at.
  const float t = (cursorScale_ - kPulseLow) * kColourShift;
  // Red and green come to 1 for any t, while blue falls from 1 to 0 and alpha rises from
  // kPulseMinAlpha to 1. At t = 0.5 the blue is 0.5.
  return {t + (1 - t) * 1.0f, t + (1 - t) * 1.0f, (1 - t) * 1.0f, t * (1 - kPulseMinAlpha) + kPulseMinAlpha};
}

// Rebuilds the glyph lists each frame. The calls run from back to front, with the cursor last so
// that it lies over the boxes and the inventory.
void UserInterface::Render() {
  actionGlyphs_.clear();
  speechGlyphs_.clear();
  pausedGlyphs_.clear();
  RenderActionLine();
  if (mode_ == kModeChoosing) choices_.Render();
  RenderSpeech();
  if (hotspotsShown_) RenderHotspots();
  RenderPaused();
  RenderNote();
  if (messageBox_) {
    messageBox_->Render();
  } else {
    inventory_.Render();
  }
  RenderCursor();
}

void UserInterface::RenderActionLine() {
  const std::wstring text = ActionText();
  if (text.empty() || !cursorFont_) return;
  const std::vector<std::wstring> lines = BreakLines(*cursorFont_, text, screenWidth_);
  const int lineHeight = cursorFont_->GetLineHeight();
  const int count = static_cast<int>(lines.size());
  for (int i = 0; i < count; ++i) {
    const std::wstring& line = lines[static_cast<std::size_t>(i)];
    const float x =
        static_cast<float>(screenWidth_) / 2 - static_cast<float>(TextWidth(*cursorFont_, line)) / 2;
    // Lines stack up from the bottom edge: two lines of 20 on a 600-high screen start at 560 and
    // 580.
    const float y = static_cast<float>(screenHeight_ - lineHeight * (count - i));
    PlaceText(*cursorFont_, line, x, y, kWhite, &actionGlyphs_);
  }
  AddOutlinedText(engine_, cursorFont_, actionGlyphs_);
}

void UserInterface::RenderSpeech() {
  EntityManager* entities = services_.entities;
  Camera* camera = services_.scenes ? services_.scenes->GetRenderCamera() : nullptr;
  if (!entities || !speechFont_ || !camera) return;
  const int lineHeight = speechFont_->GetLineHeight();
  const int charWidth = speechFont_->GetCharWidth();
  for (int i = 0, n = entities->Count(); i < n; ++i) {
    if (!entities->IsActive(i) || entities->GetState(i) != kEntityTalking) continue;
    const Entity* speaker = entities->Get(i);
    // A voiced line is left out only when the subtitle callback is set and answers false; an
    // unvoiced one is shown regardless.
    if (speaker && speaker->IsSpeechVoiced() && services_.subtitles && !services_.subtitles()) continue;
    const std::wstring text = LocalisedText(entities->GetSpokenTextId(i).Id(), kTextCapacity);
    Vector3 anchor;
    engine_.ProjectToScreen(&anchor, entities->GetHeadPosition(i), camera);
    const int ax = static_cast<int>(anchor.x), ay = static_cast<int>(anchor.y);
    const std::vector<std::wstring> lines = WrapText(*speechFont_, text, screenWidth_ / 2);
    const Rgba rgba = entities->GetTextColour(i);
    const Colour colour{rgba.r, rgba.g, rgba.b, rgba.a};
    // The text ends at the head's point and grows upwards: with ay at 300, three lines of 20 start
    // at 240. The minimum of 1 stops it leaving the top of the screen.
    int y = std::max(ay - static_cast<int>(lines.size()) * lineHeight, 1);
    for (const std::wstring& line : lines) {
      const int width = TextWidth(*speechFont_, line);
      int x = ax - width / 2;
      // Kept on the screen: a line that would leave it on the right moves left, one that
      // would leave it on the left moves right, each a character's width from the edge
      // (at the very edge its first letter and outline were cut).
      if (x + width > screenWidth_) x -= x + width - screenWidth_ + charWidth;
      // Comes after the right-hand correction, so the left edge wins if a line fits neither. On an
      // 800-wide screen with charWidth 10, x = 700 and width = 150 give 700 - (850 - 800 + 10) =
      // 640, and the line ends at 790.
      x = std::max(x, charWidth);
      PlaceText(*speechFont_, line, static_cast<float>(x), static_cast<float>(y), colour, &speechGlyphs_);
      y += lineHeight;
    }
  }
  AddOutlinedText(engine_, speechFont_, speechGlyphs_);
}

// A paused game would look hung: the scene dims under the word.
void UserInterface::RenderPaused() {
  if (!paused_ || messageBox_ || !speechFont_) return;
  engine_.AddFilledRect({0, 0}, {static_cast<float>(screenWidth_), static_cast<float>(screenHeight_)},
                        {0, 0, 0, 0.35f});
  const float x = static_cast<float>(screenWidth_ / 2 - TextWidth(*speechFont_, pausedWord_) / 2);
  const float y = static_cast<float>(screenHeight_ / 2 - speechFont_->GetLineHeight() / 2);
  PlaceText(*speechFont_, pausedWord_, x, y, kWhite, &pausedGlyphs_);
  AddOutlinedText(engine_, speechFont_, pausedGlyphs_);
}

// Lists the places to mark in the current view: image areas at their centres, then entities at the
// centres of their bounding spheres. The active, pickable and owned tests repeat those of
// EntityAt, so a change there belongs here too.
std::vector<UserInterface::Hotspot> UserInterface::Hotspots() const {
  std::vector<Hotspot> spots;
  GameSceneManager* scenes = services_.scenes;
  if (!scenes) return spots;
  SceneLoader& scene = scenes->GetSceneLoader();
  const int camera = scenes->GetCamera();
  const float width = static_cast<float>(screenWidth_), height = static_cast<float>(screenHeight_);
  for (std::size_t i = 0; i < scene.ImageAreaCount(); ++i) {
    const ImageArea* area = scene.GetImageArea(i);
    if (!area || area->cameraIndex != camera) continue;
    // The bounds are fractions of the screen: lowX 0.25 and highX 0.75 on 800 pixels put the
    // centre at 400.
    spots.push_back({LocalisedText(area->textId.Id(), kTextCapacity),
                     static_cast<int>((area->lowX + area->highX) / 2 * width),
                     static_cast<int>((area->lowY + area->highY) / 2 * height)});
  }
  EntityManager* entities = services_.entities;
  Camera* view = scenes->GetRenderCamera();
  if (!entities || !view) return spots;
  const Matrix pose = view->GetFrame()->GetWorldMatrix();
  for (int i = 0, n = entities->Count(); i < n; ++i) {
    Entity* entity = entities->Get(i);
    if (!entity || !entity->IsActive() || !entity->IsPickable() || entity->IsOwned()) continue;
    Clump* clump = entity->GetClump();
    if (!clump) continue;
    // What the camera shows: in front of it, on the screen, not behind its scenery.
    const Vector3 centre = clump->GetBoundingSphere().centre;
    const Vector3 toEntity = centre - pose.GetTranslation();
    // Tested before projecting, since a point behind the camera has no meaningful place on the
    // screen.
    if (toEntity.LengthSquared() == 0.0f || Dot(toEntity.Normalized(), pose.GetRow(2)) < 0.0f) continue;
    Vector3 at;
    engine_.ProjectToScreen(&at, centre, view);
    if (at.x < 0 || at.y < 0 || at.x >= width || at.y >= height) continue;
    if (scenes->SceneryHides(at.x, at.y, at.z)) continue;  // behind a painted wall
    spots.push_back({EntityText(i), static_cast<int>(at.x), static_cast<int>(at.y)});
  }
  return spots;
}

void UserInterface::RenderHotspots() {
  constexpr float kHalf = 3;  // the marker is a 7-pixel square
  constexpr Colour kMarker{1, 1, 0, 1};
  constexpr Colour kDark{0, 0, 0, 1};
  std::vector<PlacedGlyph> names;
  for (const Hotspot& spot : Hotspots()) {
    const float x = static_cast<float>(spot.x), y = static_cast<float>(spot.y);
    // The extra 1 is for the far edge: from x - 3 to x + 4 is 7 pixels. The outline runs one pixel
    // further out on each side.
    engine_.AddFilledRect({x - kHalf, y - kHalf}, {x + kHalf + 1, y + kHalf + 1}, kMarker);
    engine_.AddRectOutline({x - kHalf - 1, y - kHalf - 1}, {x + kHalf + 2, y + kHalf + 2}, kDark);
    if (!cursorFont_ || spot.name.empty()) continue;
    // Below the marker, kept on the screen, outlined like every text over the scene.
    const int textWidth = TextWidth(*cursorFont_, spot.name);
    // std::clamp needs its bounds in order, so the inner max keeps the upper one from going below
    // 0 when a name is wider than the screen.
    const float left = std::clamp(x - static_cast<float>(textWidth) / 2, 0.0f,
                                  static_cast<float>(std::max(screenWidth_ - textWidth, 0)));
    const float top =
        std::min(y + kHalf + 3, static_cast<float>(screenHeight_ - cursorFont_->GetLineHeight()));
    PlaceText(*cursorFont_, spot.name, left, top, kWhite, &names);
  }
  // AddOutlinedText returns at once for a null font or an empty list, so neither is tested here.
  AddOutlinedText(engine_, cursorFont_, names);
}

// At the top, clear of the action line and the choices at the foot.
void UserInterface::RenderNote() {
  // Cleared before the early return, so an expired note leaves no glyphs behind.
  noteGlyphs_.clear();
  if (note_.empty() || !speechFont_) return;
  const float x = static_cast<float>(screenWidth_ / 2 - TextWidth(*speechFont_, note_) / 2);
  const float y = static_cast<float>(speechFont_->GetLineHeight());
  PlaceText(*speechFont_, note_, x, y, kWhite, &noteGlyphs_);
  AddOutlinedText(engine_, speechFont_, noteGlyphs_);
}

void UserInterface::RenderCursor() {
  Sprite* cursor = CurrentCursor();
  if (!cursor) return;
  cursor->SetScale(cursorScale_, cursorScale_);
  // Half the sprite's size is taken off to centre it on the mouse: a 32-pixel cursor at x = 100 is
  // placed at 84.
  engine_.AddScreenSprite(cursor,
                          {static_cast<float>(mouseX_ - cursor->GetWidth() / 2),
                           static_cast<float>(mouseY_ - cursor->GetHeight() / 2), 0},
                          CursorColour());
}

UserInterface* GetUserInterface() {
  return GetModule<UserInterface>();
}

UserInterface& CreateUserInterface(ModuleStack& owner, Engine& engine, Project& project, int screenWidth,
                                   int screenHeight) {
  return owner.Start<UserInterface>({kTag, L"Init.", L"ShutDown."}, engine, project, screenWidth,
                                    screenHeight);
}
