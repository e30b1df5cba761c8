#pragma once
// Answers the module's modal dialog without a person: while the module runs,
// a timer on this thread looks for its dialog ("Monotone", a dialog-class
// window of this thread) and presses OK or Cancel. The dialog's own message
// loop delivers the timer, so the dialog has been fully set up by then.

enum DialogAnswer {
    AskPerson = 0,
    AnswerOk = 1,      // IDOK
    AnswerCancel = 2,  // IDCANCEL
};

// Also with AskPerson: the timer then only notes that the dialog appeared.
void StartAnswering(DialogAnswer answer);
// How many dialogs were seen since StartAnswering.
int StopAnswering();
