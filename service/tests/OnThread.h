#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

// Starts `thread` and makes an object there with `make`, so that it answers
// from that thread's event loop while the caller's thread is busy.
template <typename Make> auto onThread(QThread& thread, Make make) {
    decltype(make()) object = nullptr;
    thread.start();
    auto* anchor = new QObject;
    anchor->moveToThread(&thread);
    QMetaObject::invokeMethod(
        anchor, [&] { object = make(); }, Qt::BlockingQueuedConnection);
    anchor->deleteLater();
    return object;
}
