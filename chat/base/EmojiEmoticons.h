/*
 * Declares the face supply. allEmoticons builds the panel list from a fixed table of code points,
 * and each single-face operation wraps one fixed code point in Emoji::emojiWithCode. Every code
 * point named here lies between U+10000 and U+3FFFF, so none of these operations returns an empty
 * string; each builds a new four-byte UTF-8 string on every call. Faces that also sit in the panel
 * turn into their bracket codes when sent, and the others pass through that conversion unchanged.
 */
#pragma once

// EmojiEmoticons: the supply of emoji faces. allEmoticons gives the 35 faces of the chat's panel;
// the single-face operations give the faces of U+1F600 to U+1F640 and U+1F645 to U+1F64F by their
// Unicode names. Class operations only, no state: safe on any thread.

#include "chat/base/Emoji.h"

#include <string>
#include <vector>

// No instances: every member is static.
class EmojiEmoticons {
public:
    EmojiEmoticons() = delete;

    // The 35 faces of the panel, in panel order.
    static std::vector<std::string> allEmoticons();

    // Single faces
    static std::string grinningFace() { return Emoji::emojiWithCode(0x1F600); }
    // 0x1F601 encodes as F0 9F 98 81: (0x1F601>>12)&0x3F is 0x1F and gives 0x9F, (0x1F601>>6)&0x3F
    // is 0x18 and gives 0x98, and 0x1F601&0x3F is 0x01 and gives 0x81. Not a panel face, so it is
    // sent unchanged.
    static std::string grinningFaceWithSmilingEyes() { return Emoji::emojiWithCode(0x1F601); }
    static std::string faceWithTearsOfJoy() { return Emoji::emojiWithCode(0x1F602); }
    // Panel index 1, so it is sent as "[:D]".
    static std::string smilingFaceWithOpenMouth() { return Emoji::emojiWithCode(0x1F603); }
    static std::string smilingFaceWithOpenMouthAndSmilingEyes() { return Emoji::emojiWithCode(0x1F604); }
    static std::string smilingFaceWithOpenMouthAndColdSweat() { return Emoji::emojiWithCode(0x1F605); }
    // Panel index 14, so it is sent as "[8-|]".
    static std::string smilingFaceWithOpenMouthAndTightlyClosedEyes() { return Emoji::emojiWithCode(0x1F606); }
    // Panel index 12, so it is sent as "[(a)]".
    static std::string smilingFaceWithHalo() { return Emoji::emojiWithCode(0x1F607); }
    static std::string smilingFaceWithHorns() { return Emoji::emojiWithCode(0x1F608); }
    // Panel index 2, so it is sent as "[;)]".
    static std::string winkingFace() { return Emoji::emojiWithCode(0x1F609); }
    // Panel index 0, so it is sent as "[):]".
    static std::string smilingFaceWithSmilingEyes() { return Emoji::emojiWithCode(0x1F60A); }
    // Panel index 4, so it is sent as "[:p]".
    static std::string faceSavouringDeliciousFood() { return Emoji::emojiWithCode(0x1F60B); }
    static std::string relievedFace() { return Emoji::emojiWithCode(0x1F60C); }
    // Panel index 29, so it is sent as "[({)]".
    static std::string smilingFaceWithHeartShapedEyes() { return Emoji::emojiWithCode(0x1F60D); }
    // Panel index 5, so it is sent as "[(H)]".
    static std::string smilingFaceWithSunglasses() { return Emoji::emojiWithCode(0x1F60E); }
    // Panel index 21, so it is sent as "[^o)]".
    static std::string smirkingFace() { return Emoji::emojiWithCode(0x1F60F); }
    // Panel index 11, so it is sent as "[:|]".
    static std::string neutralFace() { return Emoji::emojiWithCode(0x1F610); }
    // Panel index 22, so it is sent as "[8-)]".
    static std::string expressionlessFace() { return Emoji::emojiWithCode(0x1F611); }
    static std::string unamusedFace() { return Emoji::emojiWithCode(0x1F612); }
    static std::string faceWithColdSweat() { return Emoji::emojiWithCode(0x1F613); }
    static std::string pensiveFace() { return Emoji::emojiWithCode(0x1F614); }
    // Panel index 18, so it is sent as "[*-)]".
    static std::string confusedFace() { return Emoji::emojiWithCode(0x1F615); }
    // Panel index 7, so it is sent as "[:s]".
    static std::string confoundedFace() { return Emoji::emojiWithCode(0x1F616); }
    static std::string kissingFace() { return Emoji::emojiWithCode(0x1F617); }
    static std::string faceThrowingAKiss() { return Emoji::emojiWithCode(0x1F618); }
    static std::string kissingFaceWithSmilingEyes() { return Emoji::emojiWithCode(0x1F619); }
    // Panel index 30, so it is sent as "[(})]".
    static std::string kissingFaceWithClosedEyes() { return Emoji::emojiWithCode(0x1F61A); }
    static std::string faceWithStuckOutTongue() { return Emoji::emojiWithCode(0x1F61B); }
    static std::string faceWithStuckOutTongueAndWinkingEye() { return Emoji::emojiWithCode(0x1F61C); }
    static std::string faceWithStuckOutTongueAndTightlyClosedEyes() { return Emoji::emojiWithCode(0x1F61D); }
    // Panel index 9, so it is sent as "[:(]".
    static std::string disappointedFace() { return Emoji::emojiWithCode(0x1F61E); }
    static std::string worriedFace() { return Emoji::emojiWithCode(0x1F61F); }
    static std::string angryFace() { return Emoji::emojiWithCode(0x1F620); }
    // Panel index 6, so it is sent as "[:@]".
    static std::string poutingFace() { return Emoji::emojiWithCode(0x1F621); }
    static std::string cryingFace() { return Emoji::emojiWithCode(0x1F622); }
    static std::string perseveringFace() { return Emoji::emojiWithCode(0x1F623); }
    static std::string faceWithLookOfTriumph() { return Emoji::emojiWithCode(0x1F624); }
    static std::string disappointedButRelievedFace() { return Emoji::emojiWithCode(0x1F625); }
    static std::string frowningFaceWithOpenMouth() { return Emoji::emojiWithCode(0x1F626); }
    static std::string anguishedFace() { return Emoji::emojiWithCode(0x1F627); }
    static std::string fearfulFace() { return Emoji::emojiWithCode(0x1F628); }
    static std::string wearyFace() { return Emoji::emojiWithCode(0x1F629); }
    static std::string sleepyFace() { return Emoji::emojiWithCode(0x1F62A); }
    static std::string tiredFace() { return Emoji::emojiWithCode(0x1F62B); }
    // Panel index 13, so it is sent as "[8o|]".
    static std::string grimacingFace() { return Emoji::emojiWithCode(0x1F62C); }
    // Panel index 10, so it is sent as "[:'(]".
    static std::string loudlyCryingFace() { return Emoji::emojiWithCode(0x1F62D); }
    // Panel index 3, so it is sent as "[:-o]".
    static std::string faceWithOpenMouth() { return Emoji::emojiWithCode(0x1F62E); }
    // Panel index 20, so it is sent as "[:-*]".
    static std::string hushedFace() { return Emoji::emojiWithCode(0x1F62F); }
    static std::string faceWithOpenMouthAndColdSweat() { return Emoji::emojiWithCode(0x1F630); }
    // Panel index 15, so it is sent as "[+o(]".
    static std::string faceScreamingInFear() { return Emoji::emojiWithCode(0x1F631); }
    static std::string astonishedFace() { return Emoji::emojiWithCode(0x1F632); }
    // Panel index 8, so it is sent as "[:$]".
    static std::string flushedFace() { return Emoji::emojiWithCode(0x1F633); }
    // Panel index 17, so it is sent as "[|-)]".
    static std::string sleepingFace() { return Emoji::emojiWithCode(0x1F634); }
    static std::string dizzyFace() { return Emoji::emojiWithCode(0x1F635); }
    static std::string faceWithoutMouth() { return Emoji::emojiWithCode(0x1F636); }
    // Panel index 19, so it is sent as "[:-#]".
    static std::string faceWithMedicalMask() { return Emoji::emojiWithCode(0x1F637); }
    static std::string grinningCatFaceWithSmilingEyes() { return Emoji::emojiWithCode(0x1F638); }
    static std::string catFaceWithTearsOfJoy() { return Emoji::emojiWithCode(0x1F639); }
    static std::string smilingCatFaceWithOpenMouth() { return Emoji::emojiWithCode(0x1F63A); }
    static std::string smilingCatFaceWithHeartShapedEyes() { return Emoji::emojiWithCode(0x1F63B); }
    static std::string catFaceWithWrySmile() { return Emoji::emojiWithCode(0x1F63C); }
    static std::string kissingCatFaceWithClosedEyes() { return Emoji::emojiWithCode(0x1F63D); }
    static std::string poutingCatFace() { return Emoji::emojiWithCode(0x1F63E); }
    static std::string cryingCatFace() { return Emoji::emojiWithCode(0x1F63F); }
    static std::string wearyCatFace() { return Emoji::emojiWithCode(0x1F640); }
    static std::string faceWithNoGoodGesture() { return Emoji::emojiWithCode(0x1F645); }
    static std::string faceWithOkGesture() { return Emoji::emojiWithCode(0x1F646); }
    static std::string personBowingDeeply() { return Emoji::emojiWithCode(0x1F647); }
    static std::string seeNoEvilMonkey() { return Emoji::emojiWithCode(0x1F648); }
    static std::string hearNoEvilMonkey() { return Emoji::emojiWithCode(0x1F649); }
    static std::string speakNoEvilMonkey() { return Emoji::emojiWithCode(0x1F64A); }
    static std::string happyPersonRaisingOneHand() { return Emoji::emojiWithCode(0x1F64B); }
    static std::string personRaisingBothHandsInCelebration() { return Emoji::emojiWithCode(0x1F64C); }
    static std::string personFrowning() { return Emoji::emojiWithCode(0x1F64D); }
    static std::string personWithPoutingFace() { return Emoji::emojiWithCode(0x1F64E); }
    static std::string personWithFoldedHands() { return Emoji::emojiWithCode(0x1F64F); }
};
