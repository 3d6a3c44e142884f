#pragma once

class QCoreApplication;

// The program speaks Chinese: zh_CN number and date forms, and Qt's own dialogs and
// buttons in Chinese (确定, 取消, 是, 否).
void UseChinese(QCoreApplication& app);
