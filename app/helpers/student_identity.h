#pragma once
// The current student and the store keys built from the student's name.

#include "models/ecma_text.h"
#include "store/store_engine.h"
#include "store/value.h"

#include <QString>

QString currentStudentName();
// Stores or forgets the name the app runs under.
store::WriteResult setCurrentStudentName(const QString &name);
store::WriteResult clearCurrentStudentName();
// The safe form of a name: trimmed, every run of white space replaced by one "_".
QString studentKeyFor(const QString &name);
QString currentStudentKey();
QString displayStudentName(const QString &name);

QString quizProgressKey(const QString &lessonId);
// The same key for a student given by the key form of their name.
QString quizProgressKeyOf(const QString &studentKey, const QString &lessonId);
QString lastOpenedKey();
QString labCompletionKey(const QString &lessonId, const QString &labPath);

struct StudentQuizRecord {
    QString lessonId;
    ValueMap record;
};
// Whether a record is that lesson's: a map whose "lessonId" is the lesson identifier as text. The one rule
// for which records under a student's "quiz_" keys belong to that student.
bool isLessonRecordOf(const Value &record, const QString &lessonId);
// Every lesson progress record of this student, in key order. Keys of another student whose safe name
// merely begins with this one's ("Ama" and "Ama Lee") are left out: a key counts only when its record
// is the record of the lesson that the rest of the key names.
QList<StudentQuizRecord> studentQuizRecords(const QString &studentName);

namespace StoreKeys {
inline constexpr char kCurrentStudentName[] = "current_student_name";
inline constexpr char kAppRole[] = "app_role";
inline constexpr char kDeviceIdentityId[] = "device_identity_id";
inline constexpr char kSoundEffectsEnabled[] = "sound_effects_enabled";
inline constexpr char kHasSeenWelcomeTour[] = "has_seen_welcome_tour";
inline constexpr char kHasSeenTeacherTour[] = "has_seen_teacher_tour";
inline constexpr char kAppLockPinHash[] = "app_lock_pin_hash";
inline constexpr char kRemindersEnabled[] = "reminders_enabled";
inline constexpr char kReminderSlotKeys[] = "reminder_slot_keys";
inline constexpr char kRemindersWeekends[] = "reminders_weekends";
inline constexpr char kUpdatePromptVersion[] = "update_prompt_version";
inline constexpr char kUpdatePromptAt[] = "update_prompt_at";
inline constexpr char kNarratorVoiceProfile[] = "narrator_voice_profile";
inline constexpr char kNarrationSpeed[] = "narration_speed";
inline constexpr char kNarrationContinueOffscreen[] = "narration_continue_offscreen";

QString studyHighlights(const QString &narrationId);
QString studyNote(const QString &narrationId);
QString celebratedSubstrands();
QString lessonGoalSeen(const QString &lessonId);
QString basicGoalSeen(const QString &lessonId);
QString basicOpened(const QString &lessonId);
} // namespace StoreKeys
