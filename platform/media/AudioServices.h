#pragma once

// AudioToolbox's system sounds: short sounds made from files, and the vibration. There is no sound
// device or motor: each call is recorded (AudioServicesCalls), and a played sound's completion runs
// on the main queue after the play. Any thread.

#include "platform/sdk/CallRecorder.h"

#include <cstdint>
#include <functional>
#include <string>

using SystemSoundID = uint32_t;
using OSStatus = int32_t;

constexpr SystemSoundID kSystemSoundID_Vibrate = 4095;
constexpr OSStatus kAudioServicesNoError = 0;
constexpr OSStatus kAudioServicesBadSpecifierError = 561211770;           // '!spc'
constexpr OSStatus kAudioServicesSystemSoundUnspecifiedError = -1500;

// Makes a system sound of the file at `path`; an error, and no sound, when the file does not exist.
OSStatus AudioServicesCreateSystemSoundID(const std::string& path, SystemSoundID* outSoundID);
// Runs `completion` with the sound's id each time the sound has played, until removed or disposed.
OSStatus AudioServicesAddSystemSoundCompletion(SystemSoundID soundID, std::function<void(SystemSoundID)> completion);
void AudioServicesRemoveSystemSoundCompletion(SystemSoundID soundID);
// Plays the sound (or vibrates, for kSystemSoundID_Vibrate); an unknown id plays nothing.
void AudioServicesPlaySystemSound(SystemSoundID soundID);
OSStatus AudioServicesDisposeSystemSoundID(SystemSoundID soundID);

// The calls made: "create" (path, id), "addCompletion" (id), "removeCompletion" (id), "play" (id,
// path or "vibrate"), "dispose" (id).
CallRecorder& AudioServicesCalls();
