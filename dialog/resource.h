#pragma once
// Control ids of the dialog template ZQ_MONODLG.

#define IDC_HUE_BAR 110
#define IDC_SATURATION_BAR 111
#define IDC_HUE_LABEL 112
#define IDC_SATURATION_LABEL 113
#define IDC_PREVIEW 114
#define IDC_MODE_LIST 120
