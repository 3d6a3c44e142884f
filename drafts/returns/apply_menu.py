import re
p='src/widgets/frmmain.cpp'
s=open(p).read()
old='''{"syt", "收银台(&K)"}, {"xpcx", "小票查询(&P)"}}},'''
new='''{"syt", "收银台(&K)"}, {"xpcx", "小票查询(&P)"}, {"thhh", "退货换货(&R)"}}},'''
assert old in s
s=s.replace(old,new)
old='''    for (const QString& name : AdminEntries)
        entry(name)->setEnabled(ctx_.session.isAdmin);'''
new='''    for (const QString& name : AdminEntries)
        entry(name)->setEnabled(ctx_.session.isAdmin);
    // A shop may keep returns to its administrators.
    entry(MenuEntry::Returns)->setEnabled(ctx_.session.isAdmin || !ctx_.settings.returnsAdminOnly);'''
assert old in s
s=s.replace(old,new)
open(p,'w').write(s)
p='src/widgets/MenuEntries.h'
s=open(p).read()
s=s.replace('''inline const QString TicketQuery = QStringLiteral("xpcx");''','''inline const QString TicketQuery = QStringLiteral("xpcx");
inline const QString Returns = QStringLiteral("thhh");''')
open(p,'w').write(s)
p='src/app/Openers.cpp'
s=open(p).read()
s=s.replace('#include "frmxiaopiao.h"','#include "frmxiaopiao.h"\n#include "frmtuihuo.h"')
s=s.replace('''        {MenuEntry::TicketQuery, [&ctx](QWidget* parent) { OpenTicketQuery(ctx, parent); }},''','''        {MenuEntry::TicketQuery, [&ctx](QWidget* parent) { OpenTicketQuery(ctx, parent); }},
        {MenuEntry::Returns, [&ctx](QWidget* parent) { OpenReturns(ctx, parent); }},''')
open(p,'w').write(s)
p='src/engine/Settings.h'
s=open(p).read()
s=s.replace('''    QString makerContact;''','''    QString makerContact;
    bool returnsAdminOnly = false; // 退货换货 for administrators alone''',1)
open(p,'w').write(s)
p='src/engine/Settings.cpp'
s=open(p).read()
s=s.replace('''const auto keyContact = QStringLiteral("makerContact");''','''const auto keyContact = QStringLiteral("makerContact");
const auto keyReturnsAdminOnly = QStringLiteral("returnsAdminOnly");''')
old='''    s.makerContact = textValue(ini, keyContact, s.makerContact);'''
assert old in s
s=s.replace(old,old+'''
    s.returnsAdminOnly = ini.value(keyReturnsAdminOnly, false).toBool();''')
open(p,'w').write(s)
p='tests/widgets/tst_frmmain.cpp'
s=open(p).read()
old='''"收银台(&K)", "小票查询(&P)"}));'''
new='''"收银台(&K)", "小票查询(&P)", "退货换货(&R)"}));'''
assert old in s
s=s.replace(old,new)
open(p,'w').write(s)
