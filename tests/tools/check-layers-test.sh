#!/usr/bin/env bash
# The layer check on small trees: a tree whose folders include only what lies below them passes; each
# case then adds one file to it, and the check must fail naming that file, or still pass.
# Usage: check-layers-test.sh path/to/check-layers.sh
set -euo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# add TREE FILE LINE...: writes FILE under TREE with the given lines.
add() {
  local tree=$1 file=$2
  shift 2
  mkdir -p "$tree/$(dirname "$file")"
  printf '%s\n' "$@" >"$tree/$file"
}

good="$work/good"
add "$good" platform/foundation/Value.h '#include <string>'
add "$good" platform/sdk/PushService.h '#include "platform/foundation/Value.h"'
add "$good" platform/ui/UIApplication.cpp '#include "platform/ui/UIView.h"' '#include "platform/sdk/PushService.h"'
add "$good" platform/net/RemoteImageLoader.cpp '#include "platform/ui/UIImageView.h"'
add "$good" platform/im/ImChatService.cpp '#include "platform/media/ImageCodec.h"'
add "$good" core/share/ShareView.cpp '#include "core/base/AppConfig.h"' '#include "platform/ui/UIView.h"'
add "$good" web/WebViewController.cpp '#include "core/share/ShareView.h"' '#include "platform/web/UIWebView.h"'
add "$good" chat/screen/ChatViewController.cpp '#include "core/store/StorageCenter.h"' '#include "chat/base/Emoji.h"'
add "$good" app/shell/PageOpener.cpp '#include "web/WebViewController.h"' '#include "chat/screen/ChatViewController.h"' \
  '#include <nlohmann/json.hpp>'
add "$good" service/TravelService.cpp '#include "app/startup/AppDelegate.h"' '#include "httplib.h"'
add "$good" tests/support/MainLoop.h '#include "app/startup/AppDelegate.h"'

if ! output=$(bash "$check" "$good" 2>&1); then
  echo "FAIL: the tree that keeps its layers does not pass:"
  echo "$output"
  exit 1
fi

# file | its line | pass or fail
cases=(
  'platform/ui/ImageCarousel.cpp|#include "platform/net/RemoteImageLoader.h"|fail'
  'platform/ui/UIDevice.cpp|#  include "platform/media/ProximitySensor.h"|fail'
  'platform/net/HttpClient.cpp|#include "platform/media/ImageCodec.h"|fail'
  'platform/foundation/Url.cpp|#include "platform/sdk/PushService.h"|fail'
  'platform/web/WebFrame.cpp|#include "core/net/HttpRequest.h"|fail'
  'platform/media/Picker.cpp|#include <app/home/HomePageModel.h>|fail'
  'platform/sdk/Client.cpp|#include "service/TravelService.h"|fail'
  'platform/runtime/Loop.h|#include <string>|fail'
  'core/base/BaseTableViewCell.cpp|#include "chat/views/HeadImage.h"|fail'
  'core/base/Helper.cpp|#include "Helper.h"|fail'
  'web/PageViewController.cpp|#include "chat/screen/ChatViewController.h"|fail'
  'chat/screen/SkillGroupModel.cpp|#include "app/shell/PageOpener.h"|fail'
  'web/PageViewController.h|#include "platform/im/ImClient.h"|pass'
  'app/home/HomePageHeaderCell.cpp|#include "platform/net/RemoteImageLoader.h"|pass'
  'tests/web/PageTest.cpp|#include "support/MainLoop.h"|pass'
)
failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r file line expected <<<"$entry"
  tree="$work/case"
  rm -rf "$tree"
  cp -r "$good" "$tree"
  add "$tree" "$file" "$line"
  if output=$(bash "$check" "$tree" 2>&1); then got=pass; else got=fail; fi
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $file with '$line': expected $expected, got $got"
    echo "$output"
    failures=$((failures + 1))
  elif [ "$got" = fail ] && ! grep -q "^$file" <<<"$output"; then
    echo "FAIL: $file with '$line' failed without naming the file:"
    echo "$output"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ]
