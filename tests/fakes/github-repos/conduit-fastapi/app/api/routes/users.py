from fastapi import APIRouter, Body, Depends

router = APIRouter()


@router.get("", name="users:get-current-user")
async def retrieve_current_user(user=Depends(get_current_user)):
    return user


@router.put("", name="users:update-current-user")
async def update_current_user(user_update=Body(..., embed=True, alias="user")):
    return await update_user(user_update)
