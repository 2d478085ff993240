#pragma once
// The pieces of the tutor chat, for the pages that show it: the thread (guided_chat_bubbles), the empty
// chat (guided_empty_state), the topic's and quiz's standing (guided_quiz_status) and what they share
// (guided_tutor_look). They hold no rules of the chat, only what they are given.

#include "widgets/guided_chat_bubbles.h"
#include "widgets/guided_empty_state.h"
#include "widgets/guided_quiz_status.h"
#include "widgets/guided_tutor_look.h"
