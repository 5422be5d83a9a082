// Renders whichever of the workspace's dialogs are open.
import type { ReactNode } from "react";
import type { AccountUser } from "../../account/userStore";
import type { FlowNode } from "../records";
import { DeleteGroupDialog } from "./DeleteGroupDialog";
import { ProfileDialog } from "./ProfileDialog";
import { ShortcutsDialog } from "./ShortcutsDialog";

export type GroupDeleteInfo = { node: FlowNode; methods: FlowNode[] };

export type DialogHostProps = {
  /** The group-history dialog, when supplied and open. */
  historyDialog?: ReactNode;
  groupDeleteInfo: GroupDeleteInfo | null;
  onDeleteGroup(): void;
  onDeleteNode(): void;
  onCancelGroupDelete(): void;
  showProfile: boolean;
  setShowProfile(show: boolean): void;
  showShortcuts: boolean;
  setShowShortcuts(show: boolean): void;
  user: AccountUser | null;
};

export function DialogHost(p: DialogHostProps) {
  return (
    <>
      {p.historyDialog}
      {p.groupDeleteInfo && (
        <DeleteGroupDialog
          node={p.groupDeleteInfo.node}
          methods={p.groupDeleteInfo.methods}
          onDeleteGroup={p.onDeleteGroup}
          onDeleteNode={p.onDeleteNode}
          onCancel={p.onCancelGroupDelete}
        />
      )}
      {p.showProfile && <ProfileDialog user={p.user} onClose={() => p.setShowProfile(false)} />}
      {p.showShortcuts && <ShortcutsDialog onClose={() => p.setShowShortcuts(false)} />}
    </>
  );
}
