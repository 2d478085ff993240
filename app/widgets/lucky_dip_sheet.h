#pragma once
// The day's lucky-dip sheet: the gift springing in, what it gave, and "Nice!" to close it.

class QWidget;
struct LuckyDipReward;

QWidget *luckyDipSheet(const LuckyDipReward &reward);
